// TVoiceThread: speaks one paragraph on a thread of its own. When the
// paragraph has been spoken (or could not be), the thread's termination
// notification runs on the main thread while the worker waits for it; the
// notification starts the next paragraph, so at most one worker speaks at
// a time without any lock.
#pragma once

#include <QPointer>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace tovik {

class TSpeech;

class TVoiceThread : public QThread {
  Q_OBJECT

 public:
  // Receives the result of the speaking: 0 when the paragraph was spoken,
  // else the voice layer's (negative) result code.
  using TNotifyEvent = std::function<void(int32_t result)>;

  // Created suspended; Start() runs it. `speech` speaks the text; `onTerminate`
  // runs on the main thread (the thread of `receiver`) after the text has been
  // spoken. When `receiver` is destroyed first, the notification is dropped
  // and the worker simply ends. The object deletes itself once it has ended.
  TVoiceThread(std::string paragraphText, TSpeech* speech, QObject* receiver, TNotifyEvent onTerminate);
  ~TVoiceThread() override;

  void Start() { start(); }

  // The paragraph to speak (code page 1251).
  std::string ParagraphText;

  // Workers whose termination notification has not begun yet.
  static int Pending() { return pending_.load(); }

 protected:
  void run() override;  // the thread body: Execute, then the notification
  void Execute();

 private:
  TSpeech* speech_;
  int32_t result_ = 0;
  QPointer<QObject> receiver_;  // read on the main thread only
  TNotifyEvent onTerminate_;
  bool counted_ = true;
  static std::atomic<int> pending_;
};

}  // namespace tovik
