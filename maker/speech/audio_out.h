// The default audio device, through pcaudiolib (PulseAudio, ALSA and the
// others it knows). Used from one thread at a time: the voice's worker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct audio_object;

namespace sapi {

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
    bool IsOpen() const { return Device_ != nullptr && Opened_; }

private:
    audio_object* Device_ = nullptr;
    bool Opened_ = false;
    int Rate_ = 0;
};

}  // namespace sapi
