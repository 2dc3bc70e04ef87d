#include "speech/audio_out.h"

#include <pcaudiolib/audio.h>

#include "speech/speech_error.h"

namespace tovik::sapi {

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
  if (Device_ == nullptr) {
    Device_ = create_audio_device_object(nullptr, "Tovik", "Speech");
    if (Device_ == nullptr) throw ESpeechError(SPERR_AUDIO_STOPPED, "no audio device");
  }
  int error = audio_object_open(Device_, AUDIO_OBJECT_FORMAT_S16LE, static_cast<uint32_t>(rate), 1);
  if (error != 0) {
    std::string message = audio_object_strerror(Device_, error);
    throw ESpeechError(SPERR_AUDIO_STOPPED, "the audio device cannot be opened: " + message);
  }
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
