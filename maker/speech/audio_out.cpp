#include "speech/audio_out.h"

#include <dlfcn.h>
#include <pcaudiolib/audio.h>

#include <mutex>

#include "speech/speech_error.h"

namespace tovik::sapi {

namespace {

// ALSA, which the sound library tries when no sound server answers, writes
// every failure of its own to standard error, some ten lines an attempt.
// Failures are told to the user in the window; its report is silenced. The
// library is there as the sound library's own dependency, so its handler is
// looked up rather than linked.
void QuietHandler(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  static std::once_flag once;
  std::call_once(once, [] {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto set = reinterpret_cast<int (*)(Handler)>(::dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler"));
    if (set != nullptr) set(&QuietHandler);
  });
}

}  // namespace

AudioOut::~AudioOut() {
  Close();
  if (Device_ != nullptr) audio_object_destroy(Device_);
}

void AudioOut::Open(int rate) {
  std::lock_guard<std::mutex> guard(Lock_);
  if (Opened_ && rate == Rate_) return;
  if (Opened_) {
    audio_object_close(Device_);
    Opened_ = false;
  }
  SilenceAlsa();
  if (Device_ == nullptr) {
    Device_ = create_audio_device_object(nullptr, "Tovik", "Speech");
    if (Device_ == nullptr) throw ESpeechError(SPERR_AUDIO_STOPPED, kSpeakersFailed);
  }
  int error = audio_object_open(Device_, AUDIO_OBJECT_FORMAT_S16LE, static_cast<uint32_t>(rate), 1);
  if (error != 0) throw ESpeechError(SPERR_AUDIO_STOPPED, kSpeakersFailed);
  Opened_ = true;
  Rate_ = rate;
}

bool AudioOut::Write(const int16_t* samples, size_t count) {
  if (!Opened_) return false;
  if (count == 0) return true;
  return audio_object_write(Device_, samples, count * sizeof(int16_t)) == 0;
}

void AudioOut::Drain() {
  if (Opened_) audio_object_drain(Device_);
}

void AudioOut::Flush() {
  std::lock_guard<std::mutex> guard(Lock_);
  if (Opened_) audio_object_flush(Device_);
}

void AudioOut::Close() {
  std::lock_guard<std::mutex> guard(Lock_);
  if (Opened_) {
    audio_object_close(Device_);
    Opened_ = false;
  }
}

}  // namespace tovik::sapi
