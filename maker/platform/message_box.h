// Message boxes and the error report: the one way Tovik shows a message to
// the user. A test installs a recorder, which receives every message instead
// of a modal box, so nothing blocks.
#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <string_view>

class QWidget;

namespace tovik {

enum class TMessageKind { Information, Warning, Error };

struct TMessage {
  TMessageKind Kind;
  QString Title;
  QString Text;
};

// A modal message box with an OK button, owned by the main window when one
// exists. The title is the application's ("Tovik").
void ShowMessage(const QString& text, TMessageKind kind = TMessageKind::Information);
// The same for a text in code page 1251.
void ShowMessageCp1251(std::string_view text, TMessageKind kind = TMessageKind::Information);

// The application's error report for an exception that ended an action:
// shows its message (taken as UTF-8 when it is valid UTF-8, else as code
// page 1251) in an error box. A message that holds no Russian letter (one
// of a library or of the system) is replaced by a Russian one.
void ReportException(const std::exception& error);
void ReportUnknownException();

// The window that owns the boxes (the main window); nullptr for none.
void SetMessageOwner(QWidget* owner);

// Test hook: while a recorder is set, messages go to it and no box is shown.
// An empty function removes it.
using TMessageRecorder = std::function<void(const TMessage&)>;
void SetMessageRecorder(TMessageRecorder recorder);

}  // namespace tovik
