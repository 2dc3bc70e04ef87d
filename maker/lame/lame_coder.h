// TLameCoder: turns WAV files into MP3 files through the encoder library,
// chunk by chunk on the calling thread, with progress, file events and cancel.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lame/encoder_library.h"

namespace tovik {

// The encoder's own failures; the message is one of a few fixed English texts.
class ELameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// File and range failures of the encoding, raised like the class library's own.
class EFOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EFCreateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class ERangeError : public std::runtime_error {
 public:
  ERangeError() : std::runtime_error("Range check error") {}
};

enum MPEG_QUALITY { NORMAL_QUALITY = 0, LOW_QUALITY = 1, HIGH_QUALITY = 2, VOICE_QUALITY = 3 };
enum TLameMode { STEREO = 0, JSTEREO = 1, DUALCHANNEL = 2, MONO = 3 };

// The encoder library's version, read once when the object is created.
class TLameVersion {
 public:
  TLameVersion();
  void Assign(const TLameVersion& source);

  uint8_t DLLMajorVersion() const { return version_.byDLLMajorVersion; }
  uint8_t DLLMinorVersion() const { return version_.byDLLMinorVersion; }
  uint8_t MajorVersion() const { return version_.byMajorVersion; }
  uint8_t MinorVersion() const { return version_.byMinorVersion; }

 private:
  BE_VERSION version_{};
};

class TLameCoder {
 public:
  using TNotifyEvent = std::function<void(TLameCoder* sender)>;
  using TProcessFileEvent =
      std::function<void(TLameCoder* sender, uint16_t fileNumber, const std::string& fileName)>;
  using TProgressEvent = std::function<void(TLameCoder* sender, uint16_t percent)>;

  TLameCoder();
  ~TLameCoder();
  TLameCoder(const TLameCoder&) = delete;
  TLameCoder& operator=(const TLameCoder&) = delete;

  // Copies the encoder settings, not the file lists, DefaultExt, Mp3FileName or events.
  void Assign(const TLameCoder& source);

  // Published properties.
  uint32_t SampleRate = 44100;
  uint32_t Bitrate = 128;
  uint32_t MaxBitrate = 320;
  MPEG_QUALITY Quality = NORMAL_QUALITY;
  bool Private = false;
  bool CRC = true;
  bool Copyright = false;
  bool Original = false;
  bool WriteVBRHeader = false;
  int32_t VBRQuality = 4;
  std::vector<std::string> OutputFiles;
  std::string DefaultExt = ".mp3";
  std::string Mp3FileName;
  TNotifyEvent OnBeginProcess;
  TProcessFileEvent OnBeginFile;
  TProcessFileEvent OnEndFile;
  TNotifyEvent OnEndProcess;
  TProgressEvent OnProgress;

  TLameMode Mode() const { return mode_; }
  void SetMode(TLameMode mode) { mode_ = mode; }
  bool EnableVBR() const { return enableVBR_; }
  // Also sets WriteVBRHeader to the same value.
  void SetEnableVBR(bool on);
  std::vector<std::string>& InputFiles() { return inputFiles_; }
  // Copies the list and rebuilds OutputFiles: each input with its extension replaced by DefaultExt.
  void SetInputFiles(const std::vector<std::string>& files);
  void SetOutputFiles(const std::vector<std::string>& files) { OutputFiles = files; }
  const TLameVersion& LameVersion() const { return *lameVersion_; }

  // Encodes InputFiles[i] to OutputFiles[i] in list order; raises on failure.
  // Every coder keeps its own loop state, so coders on different threads
  // encode side by side; one coder runs one encoding at a time.
  void Encode();
  // An encoding in progress stops after its current chunk. May be called
  // from any thread.
  void Abort() { Cancelled = true; }

  // The configuration record as sent with the last stream opened.
  const BE_CONFIG& Config() const { return config_; }

  std::atomic<bool> Cancelled{false};
  // After every chunk the coder handles the waiting window messages (the
  // window's own coder, which encodes on the main thread). A coder that
  // works on a thread of its own sets this to false.
  bool HandleWindowMessages = true;

 private:
  BE_ERR InitEncoder();
  void DeinitEncoder();
  void CloseEncoder();
  void CloseFiles();

  TLameMode mode_ = STEREO;
  bool enableVBR_ = false;
  std::vector<std::string> inputFiles_;
  std::unique_ptr<TLameVersion> lameVersion_;

  BE_CONFIG config_{};
  HBE_STREAM stream_ = 0;
  bool streamOpen_ = false;
  uint32_t samplesPerChunk_ = 0;
  uint32_t mp3BufferSize_ = 0;
  std::vector<int16_t> pcmBuffer_;
  std::vector<uint8_t> mp3Buffer_;
  std::FILE* outputFile_ = nullptr;
  std::FILE* inputFile_ = nullptr;
  uint8_t waveHeader_[44] = {};

  // Loop state of this coder's encoding in progress.
  struct LoopState {
    bool running = false;
    std::string inputName, outputName;
    uint64_t dataLength = 0;
    uint64_t bytesDone = 0;
    uint32_t chunkLength = 0;
    size_t lastRead = 0, lastWritten = 0;
    BE_ERR lastResult = 0;
    uint16_t lastPercent = 0;
  };
  LoopState encoding_;
};

}  // namespace tovik
