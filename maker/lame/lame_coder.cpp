/*
 * Encodes a list of WAV or headerless PCM files to MP3, one after another on the calling thread.
 * For each file Encode opens an encoder stream with the current settings, feeds it chunk by chunk,
 * writes out whatever comes back, then flushes and closes everything before the next file.
 * Buffers, file handles and loop state live in the coder object, which is why one coder cannot run
 * two encodings at once. Event handlers run between these steps, and a cancel is noticed after a
 * chunk.
 */
#include "lame/lame_coder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/event_loop.h"

namespace tovik {

namespace {

int32_t Flag(bool on) { return on ? -1 : 0; }  // a true flag has all 32 bits set

// Reads errno, so it has to be called before another system call can change it.
std::string SystemMessage() { return std::strerror(errno); }

// Replaces the last extension or adds one: with ".mp3", "a.b.wav" becomes "a.b.mp3" and "song"
// becomes "song.mp3".
std::string ReplaceExtension(const std::string& path, const std::string& ext) {
  std::filesystem::path p(path);
  p.replace_extension(ext);
  return p.string();
}

}  // namespace

TLameVersion::TLameVersion() { beVersion(&version_); }

void TLameVersion::Assign(const TLameVersion& source) {
  version_.byDLLMajorVersion = source.version_.byDLLMajorVersion;
  version_.byDLLMinorVersion = source.version_.byDLLMinorVersion;
  version_.byMajorVersion = source.version_.byMajorVersion;
  version_.byMinorVersion = source.version_.byMinorVersion;
}

TLameCoder::TLameCoder() : lameVersion_(std::make_unique<TLameVersion>()) {}

TLameCoder::~TLameCoder() {
  CloseFiles();
  CloseEncoder();
}

// Copies enableVBR_ directly, not through SetEnableVBR, which would overwrite the source's own
// WriteVBRHeader.
void TLameCoder::Assign(const TLameCoder& source) {
  SampleRate = source.SampleRate;
  mode_ = source.mode_;
  Bitrate = source.Bitrate;
  MaxBitrate = source.MaxBitrate;
  Quality = source.Quality;
  Private = source.Private;
  CRC = source.CRC;
  Copyright = source.Copyright;
  Original = source.Original;
  WriteVBRHeader = source.WriteVBRHeader;
  enableVBR_ = source.enableVBR_;
  VBRQuality = source.VBRQuality;
}

// To get VBR without the header, set WriteVBRHeader after this call; set before, it is
// overwritten.
void TLameCoder::SetEnableVBR(bool on) {
  enableVBR_ = on;
  WriteVBRHeader = on;
}

// The names are built here once: a later change of DefaultExt, or of the list through
// InputFiles(), does not reach OutputFiles.
void TLameCoder::SetInputFiles(const std::vector<std::string>& files) {
  inputFiles_ = files;
  OutputFiles.clear();
  for (const auto& f : inputFiles_) OutputFiles.push_back(ReplaceExtension(f, DefaultExt));
}

// Rebuilds the whole record from the current properties, so a setting changed between two files
// applies from the next stream on.
BE_ERR TLameCoder::InitEncoder() {
  config_.dwConfig = BE_CONFIG_LAME;
  config_.dwStructVersion = CURRENT_STRUCT_VERSION;
  config_.dwStructSize = CURRENT_STRUCT_SIZE;
  config_.dwSampleRate = SampleRate;
  config_.dwReSampleRate = 0;
  config_.nMode = static_cast<int32_t>(mode_);
  config_.dwBitrate = Bitrate;
  config_.dwMaxBitrate = MaxBitrate;
  config_.nPreset = static_cast<int32_t>(Quality);
  config_.dwMpegVersion = 0;
  config_.dwPsyModel = 0;
  config_.dwEmphasis = 0;
  config_.bPrivate = Flag(Private);
  config_.bCRC = Flag(CRC);
  config_.bCopyright = Flag(Copyright);
  config_.bOriginal = Flag(Original);
  config_.bWriteVBRHeader = Flag(WriteVBRHeader);
  config_.bEnableVBR = Flag(enableVBR_);
  config_.nVBRQuality = VBRQuality;

  const BE_ERR result = beInitStream(&config_, &samplesPerChunk_, &mp3BufferSize_, &stream_);
  encoding_.lastResult = result;
  // streamOpen_ is set on success alone, which keeps DeinitEncoder and CloseEncoder away from a
  // stale stream_. The buffer gets exactly the size that the library will assume on each call.
  if (result == BE_ERR_SUCCESSFUL) {
    streamOpen_ = true;
    mp3Buffer_.assign(mp3BufferSize_, 0);
  }
  return result;
}

// Flushes the last frames and ends the file. The flush must come before CloseEncoder, which frees
// both the stream and the buffer; the write error is raised last, so that files and stream are
// closed by then.
void TLameCoder::DeinitEncoder() {
  uint32_t produced = 0;
  if (streamOpen_) beDeinitStream(stream_, mp3Buffer_.data(), &produced);
  size_t written = produced && outputFile_ ? std::fwrite(mp3Buffer_.data(), 1, produced, outputFile_) : 0;
  encoding_.lastWritten = written;
  CloseFiles();
  CloseEncoder();
  if (written < produced) throw ELameError("Write error");
}

// Clears streamOpen_ after closing, so repeated calls from DeinitEncoder, Cleanup and the
// destructor do no harm. CloseFiles does the same with its null pointers.
void TLameCoder::CloseEncoder() {
  mp3Buffer_.clear();
  mp3Buffer_.shrink_to_fit();
  if (streamOpen_) {
    beCloseStream(stream_);
    streamOpen_ = false;
  }
}

void TLameCoder::CloseFiles() {
  pcmBuffer_.clear();
  pcmBuffer_.shrink_to_fit();
  if (inputFile_) {
    std::fclose(inputFile_);
    inputFile_ = nullptr;
  }
  if (outputFile_) {
    std::fclose(outputFile_);
    outputFile_ = nullptr;
  }
}

void TLameCoder::Encode() {
  // The window's coder handles messages after every chunk; a handler that
  // runs then must not start a second encoding on the same coder.
  if (encoding_.running) throw std::logic_error("this MP3 coder is already encoding");
  // Created after the check above, so a refused nested call neither clears the flag of the
  // encoding in progress nor, through Cleanup, closes its files.
  struct RunningGuard {
    bool& running;
    explicit RunningGuard(bool& r) : running(r) { running = true; }
    void Release() { running = false; }
    ~RunningGuard() { running = false; }
  } guard(encoding_.running);
  // A cancel from before this point is forgotten; one made in OnBeginProcess counts and takes
  // effect after the first chunk.
  Cancelled = false;
  if (OnBeginProcess) OnBeginProcess(this);

  // Whatever leaves this function early leaves no file or stream open.
  struct Cleanup {
    // Declared after the guard and so destroyed before it: on an early exit everything is closed
    // before the coder counts as free again.
    TLameCoder* coder;
    ~Cleanup() {
      coder->CloseFiles();
      coder->CloseEncoder();
    }
  } cleanup{this};

  for (size_t i = 0; i < inputFiles_.size(); ++i) {
    const BE_ERR init = InitEncoder();
    if (init != BE_ERR_SUCCESSFUL) throw ELameError("beInitStream failed " + std::to_string(init));
    // The events carry the file number in 16 bits, so an index above 65535 is refused rather than
    // wrapped.
    if (i > 65535) throw ERangeError();
    if (i >= OutputFiles.size()) throw ERangeError();
    encoding_.inputName = inputFiles_[i];
    encoding_.outputName = OutputFiles[i];
    if (OnBeginFile) OnBeginFile(this, static_cast<uint16_t>(i), encoding_.inputName);

    inputFile_ = std::fopen(encoding_.inputName.c_str(), "rb");
    if (!inputFile_)
      throw EFOpenError("Cannot open file \"" + encoding_.inputName + "\". " + SystemMessage());
    // Opened after the input, so a missing input file does not create or empty anything under the
    // output name.
    outputFile_ = std::fopen(encoding_.outputName.c_str(), "wb");
    if (!outputFile_)
      throw EFCreateError("Cannot create file \"" + encoding_.outputName + "\". " + SystemMessage());

    // Zeroed first, since a file shorter than 44 bytes fills just part of it; one too short to
    // hold the "WAVE" mark is then taken as raw samples.
    std::memset(waveHeader_, 0, sizeof waveHeader_);
    const size_t headerRead = std::fread(waveHeader_, 1, sizeof waveHeader_, inputFile_);
    (void)headerRead;
    std::fseek(inputFile_, 0, SEEK_END);
    const int64_t fileSize = ftello(inputFile_);

    int64_t dataLength;
    uint64_t chunkLength;
    if (std::memcmp(waveHeader_ + 8, "WAVE", 4) == 0) {
      // Bytes 32 and 33 hold the block size, low byte first: 4 for 16-bit stereo. With
      // samplesPerChunk_ 2304 a chunk is 9216 bytes, that is 4608 samples or two stereo frames of
      // 1152.
      const uint16_t blockAlign = static_cast<uint16_t>(waveHeader_[32] | (waveHeader_[33] << 8));
      chunkLength = static_cast<uint64_t>(samplesPerChunk_) * blockAlign;
      dataLength = fileSize - 44;
      std::fseek(inputFile_, 44, SEEK_SET);
    } else {
      chunkLength = mode_ == MONO ? samplesPerChunk_ : static_cast<uint64_t>(samplesPerChunk_) * 2;
      dataLength = fileSize;
      std::fseek(inputFile_, 0, SEEK_SET);
    }
    // A negative length comes from a file with the "WAVE" mark but fewer than 44 bytes.
    if (chunkLength > 65535 || dataLength < 0 || dataLength > 0xFFFFFFFFLL) throw ERangeError();
    encoding_.chunkLength = static_cast<uint32_t>(chunkLength);
    encoding_.dataLength = static_cast<uint64_t>(dataLength);

    // Rounded up to whole 16-bit samples, so that an odd chunk length fits as well.
    pcmBuffer_.assign((encoding_.chunkLength + 1) / 2, 0);
    encoding_.bytesDone = 0;
    while (encoding_.bytesDone != encoding_.dataLength) {
      // The last chunk is cut to what remains, so bytesDone lands exactly on dataLength and the
      // loop ends: 10000 bytes in chunks of 9216 are read as 9216 and 784. With no data the loop
      // is skipped, and so is the division by dataLength.
      const uint64_t n = encoding_.bytesDone + encoding_.chunkLength < encoding_.dataLength
                             ? encoding_.chunkLength
                             : encoding_.dataLength - encoding_.bytesDone;
      encoding_.lastRead = std::fread(pcmBuffer_.data(), 1, n, inputFile_);
      // The length was measured beforehand, so a short read means a read failure or a file that
      // has shrunk.
      if (encoding_.lastRead < n) throw ELameError("Read Error");

      uint32_t produced = 0;
      encoding_.lastResult = beEncodeChunk(stream_, static_cast<uint32_t>(n / 2), pcmBuffer_.data(),
                                           mp3Buffer_.data(), &produced);
      if (encoding_.lastResult != BE_ERR_SUCCESSFUL)
        throw ELameError("beEncodeChunk failed " + std::to_string(encoding_.lastResult));

      encoding_.lastWritten = produced ? std::fwrite(mp3Buffer_.data(), 1, produced, outputFile_) : 0;
      if (encoding_.lastWritten < produced) throw ELameError("Write Error");

      encoding_.bytesDone += n;
      // Cut to whole percent: 9216 of 10000 bytes give 92, and the last chunk gives 100.
      encoding_.lastPercent = static_cast<uint16_t>(static_cast<double>(encoding_.bytesDone) /
                                                    static_cast<double>(encoding_.dataLength) * 100.0);
      if (OnProgress) OnProgress(this, encoding_.lastPercent);

      // Handled before Cancelled is tested, so an Abort from a window message or from OnProgress
      // stops the encoding at this very chunk.
      if (HandleWindowMessages) ProcessWindowMessages();
      if (Cancelled) return;  // keeps the frames written so far; no flush, no end events
    }

    // Closes the MP3 before OnEndFile, so the handler finds a complete file that it can open or
    // move.
    DeinitEncoder();
    if (OnEndFile) OnEndFile(this, static_cast<uint16_t>(i), encoding_.outputName);
  }
  // The end event may already start the next encoding on this coder.
  guard.Release();
  if (OnEndProcess) OnEndProcess(this);
}

}  // namespace tovik
