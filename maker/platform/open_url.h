// The desktop's "open" action for a link (a web address, a "mailto:" link
// or a file URL): hands it to the desktop's handler and does not wait for
// it. A test installs a recorder, which receives every link instead.
#pragma once

#include <QString>

#include <functional>

namespace tovik {

// Opens the link; whether a handler took it is not reported.
void OpenUrl(const QString& url);

// Test hook: while a recorder is set, links go to it and nothing is opened.
// An empty function removes it.
using TUrlRecorder = std::function<void(const QString&)>;
void SetUrlRecorder(TUrlRecorder recorder);

}  // namespace tovik
