#include "ui/voice_thread.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "speech/speech.h"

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
  // The voice layer needs no per-thread set-up. A paragraph that cannot be
  // spoken is left out; the next one follows.
  try {
    if (speech_ != nullptr) speech_->Speak(ParagraphText);
  } catch (...) {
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
        if (receiver_ && onTerminate_) onTerminate_();
      },
      Qt::BlockingQueuedConnection);
}

}  // namespace tovik
