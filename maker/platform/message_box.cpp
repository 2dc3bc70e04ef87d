// Message boxes over QMessageBox, with a recorder for tests.
#include "platform/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <mutex>
#include <new>

#include "core/cp1251.h"

namespace tovik {

namespace {

// What the user is told of a failure whose own message is not Russian.
constexpr const char* kInternalError = "Действие не выполнено из-за внутренней ошибки программы.";

// Guards gRecorder only; gOwner is read and set without it.
std::mutex gLock;
TMessageRecorder gRecorder;
// Becomes null by itself when the window is destroyed, so a later box simply has no owner.
QPointer<QWidget> gOwner;

QString Title() {
  QString name = QCoreApplication::applicationName();
  return name.isEmpty() ? QStringLiteral("Tovik") : name;
}

}  // namespace

void SetMessageOwner(QWidget* owner) { gOwner = owner; }

void SetMessageRecorder(TMessageRecorder recorder) {
  std::lock_guard<std::mutex> hold(gLock);
  gRecorder = std::move(recorder);
}

void ShowMessage(const QString& text, TMessageKind kind) {
  TMessage message{kind, Title(), text};
  // The recorder is copied under the lock and called after its release, so it may itself call
  // ShowMessage or SetMessageRecorder without a deadlock.
  TMessageRecorder recorder;
  {
    std::lock_guard<std::mutex> hold(gLock);
    recorder = gRecorder;
  }
  if (recorder) {
    recorder(message);
    return;
  }
  QMessageBox::Icon icon = kind == TMessageKind::Error     ? QMessageBox::Critical
                           : kind == TMessageKind::Warning ? QMessageBox::Warning
                                                           : QMessageBox::Information;
  QMessageBox box(icon, message.Title, message.Text, QMessageBox::Ok, gOwner.data());
  box.exec();
}

void ShowMessageCp1251(std::string_view text, TMessageKind kind) { ShowMessage(Cp1251ToQString(text), kind); }

void ReportException(const std::exception& error) {
  std::string_view what = error.what();
  QString text = IsUtf8(what) ? QString::fromUtf8(what.data(), static_cast<qsizetype>(what.size()))
                              : Cp1251ToQString(what);
  // Tovik's own messages are Russian. One without a Russian letter comes
  // from a library or the system, in their language: the user is told in
  // Russian what happened instead.
  const bool russian = std::any_of(text.begin(), text.end(),
                                   [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
  if (!russian) {
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
      text = QString::fromUtf8("Недостаточно памяти: действие не выполнено.");
    else
      text = QString::fromUtf8(kInternalError);
  }
  ShowMessage(text, TMessageKind::Error);
}

void ReportUnknownException() { ShowMessage(QString::fromUtf8(kInternalError), TMessageKind::Error); }

}  // namespace tovik
