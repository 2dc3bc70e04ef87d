// The default audio device, through pcaudiolib (PulseAudio, ALSA and the
// others it knows). One thread (the voice's worker) opens, writes, drains
// and closes; Flush may come from any thread, also while a Write blocks,
// which it then ends.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

struct audio_object;

namespace tovik::sapi {

class AudioOut {
 public:
  AudioOut() = default;
  ~AudioOut();
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  // Opens the device for 16-bit mono samples at `rate`; a device already
  // open at that rate stays as it is. Throws ESpeechError.
  void Open(int rate);
  // Plays samples; blocks while the device's buffer is full. False on failure.
  bool Write(const int16_t* samples, size_t count);
  // Waits until everything written has been played.
  void Drain();
  // Drops what has been written but not yet played.
  void Flush();
  void Close();

 private:
  std::mutex Lock_;  // Open, Close and Flush
  audio_object* Device_ = nullptr;
  std::atomic<bool> Opened_{false};
  int Rate_ = 0;
};

}  // namespace tovik::sapi
