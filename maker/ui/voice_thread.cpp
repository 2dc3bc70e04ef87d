#include "ui/voice_thread.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "speech/speech.h"
#include "speech/speech_error.h"

namespace tovik {

std::atomic<int> TVoiceThread::pending_{0};

TVoiceThread::TVoiceThread(std::string paragraphText, TSpeech* speech, QObject* receiver,
                           TNotifyEvent onTerminate)
    : ParagraphText(std::move(paragraphText)),
      speech_(speech),
      receiver_(receiver),
      onTerminate_(std::move(onTerminate)) {
  ++pending_;
  // Released on the main thread once the body has returned.
  connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TVoiceThread::~TVoiceThread() {
  wait();
  if (counted_) --pending_;
}

void TVoiceThread::Execute() {
  // The voice layer needs no per-thread set-up. Whether a paragraph that
  // could not be spoken ends the run is the notification's to decide.
  try {
    if (speech_ != nullptr) speech_->Speak(ParagraphText);
  } catch (const sapi::ESpeechError& e) {
    result_ = e.Code < 0 ? e.Code : sapi::E_FAIL;
  } catch (...) {
    result_ = sapi::E_FAIL;
  }
}

void TVoiceThread::run() {
  Execute();
  // The notification runs on the main thread and this thread waits for it.
  // It is delivered through the application object, which outlives every
  // window; a receiver destroyed meanwhile gets no call.
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  QMetaObject::invokeMethod(
      app,
      [this] {
        counted_ = false;
        --pending_;
        if (receiver_ && onTerminate_) onTerminate_(result_);
      },
      Qt::BlockingQueuedConnection);
}

}  // namespace tovik
