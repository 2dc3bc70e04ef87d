#include "platform/open_url.h"

#include <QDesktopServices>
#include <QUrl>

#include <utility>

namespace tovik {

namespace {

TUrlRecorder& Recorder() {
  static TUrlRecorder recorder;
  return recorder;
}

}  // namespace

void OpenUrl(const QString& url) {
  if (Recorder()) {
    Recorder()(url);
    return;
  }
  // The link is taken as it is written: an address already percent-encoded
  // stays as it is.
  QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

void SetUrlRecorder(TUrlRecorder recorder) { Recorder() = std::move(recorder); }

}  // namespace tovik
