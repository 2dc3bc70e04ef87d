// Tovik, the audiobook maker: the program entry.
#include <QApplication>

#include "ui/form_main.h"

int main(int argc, char** argv) {
  // The application object; Tovik reads no command line of its own.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tovik"));
  QApplication::setApplicationDisplayName(QStringLiteral("Tovik"));
  // The main window; its set-up runs when it is first shown.
  FormMain = new TFormMain();
  FormMain->show();
  int code = app.exec();
  // The window is destroyed after the message loop has ended.
  delete FormMain;
  return code;
}
