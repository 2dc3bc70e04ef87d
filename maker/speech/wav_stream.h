// The wave-file stream: a WAV file that the voice speaks into.
//
// The stream receives 16-bit mono samples at the synthesiser's rate
// (22050 Hz) and writes a PCM WAV file in its chosen format: 22050 Hz as they
// come, or 16000 Hz resampled with libsoxr. The header's sizes are completed
// when the stream is closed. All operations are safe to call from several
// threads: a Close while the voice is writing makes that write fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

struct soxr;

namespace tovik::sapi {

// Audio format types of the stream.
constexpr int SAFT16kHz16BitMono = 18;
constexpr int SAFT22kHz16BitMono = 22;

// File modes of SpFileStream::Open.
constexpr int SSFMOpenForRead = 0;
constexpr int SSFMCreateForWrite = 3;

// Sample rate of a format type; 0 for a type the stream cannot write.
int SampleRateOfFormat(int formatType);

class SpAudioFormat {
 public:
  int Type = SAFT22kHz16BitMono;
};

class SpFileStream {
 public:
  SpFileStream() = default;
  ~SpFileStream();
  SpFileStream(const SpFileStream&) = delete;
  SpFileStream& operator=(const SpFileStream&) = delete;

  // The format of files opened from now on (a WAV file that is already
  // open keeps the format it was opened with). Setting a type the stream
  // cannot write throws ESpeechError(E_INVALIDARG).
  int FormatType() const;
  void SetFormatType(int type);

  // Creates the file, or empties an existing one, and writes its header.
  // Only SSFMCreateForWrite is supported. Throws ESpeechError with the
  // system's error when the file cannot be created; an open file is
  // closed first.
  void Open(const std::string& path, int mode = SSFMCreateForWrite, bool doEvents = false);

  // Completes and closes the file. Throws ESpeechError when the stream was
  // not open or the file could not be completed.
  void Close();

  bool IsOpen() const;

  // Samples at `inputRate` (the synthesiser's rate, 22050 Hz), converted to
  // the file's rate. Returns false when the stream is closed or the write
  // fails; the caller stops speaking into it.
  bool Write(const int16_t* samples, size_t count, int inputRate);

  // Number of samples in the file so far.
  uint64_t SamplesWritten() const;

  // The system's error number of the write that failed in the file opened
  // last (full disk, say), or 0.
  int WriteError() const;

 private:
  bool WriteRaw(const int16_t* samples, size_t count);
  bool FinishLocked();

  mutable std::mutex Lock_;
  SpAudioFormat Format_;
  FILE* File_ = nullptr;
  std::string Path_;
  int FileRate_ = 22050;
  int InputRate_ = 0;
  soxr* Resampler_ = nullptr;
  uint64_t Samples_ = 0;
  bool Failed_ = false;
  int WriteError_ = 0;
};

}  // namespace tovik::sapi
