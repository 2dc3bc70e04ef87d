// Tovik, the audiobook maker: the program entry.
#include <QApplication>

#include <exception>

#include "core/lang_text.h"
#include "platform/message_box.h"
#include "ui/form_main.h"

namespace tovik {
namespace {

// The application object. An error that ends an event handler is shown by
// the error report, and the program goes on.
class TApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      ReportException(e);
    } catch (...) {
      ReportUnknownException();
    }
    return false;
  }
};

}  // namespace
}  // namespace tovik

int main(int argc, char** argv) {
  using namespace tovik;
  // 1. The application object; Tovik reads no command line of its own.
  TApplication app(argc, argv);
  // 2. The title, which ends the window caption.
  QApplication::setApplicationName(QStringLiteral("Tovik"));
  // Qt's standard dialogs and buttons speak the language of the window.
  InstallQtTranslations();
  // 3. The main window; its set-up runs when it is first shown.
  FormMain = new TFormMain();
  FormMain->show();
  // 4. The message loop; the window is destroyed after it has ended.
  int code = app.exec();
  delete FormMain;
  return code;
}
