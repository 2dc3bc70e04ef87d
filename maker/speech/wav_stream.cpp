/*
 * Writes 16-bit mono PCM into a WAV file, converting the sample rate on the way when the input's
 * rate differs from the file's. Open puts down a header for zero samples, Write appends samples
 * either directly or through a soxr resampler, and both paths end in WriteRaw, which keeps the
 * sample count. FinishLocked drains the resampler and rewrites the header from that count; Close,
 * the destructor and a second Open all go through it. Public members of the stream take Lock_,
 * while WriteRaw and FinishLocked expect the caller to hold it and File_ to be non-null.
 */
#include "speech/wav_stream.h"

#include <soxr.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "speech/speech_error.h"

namespace tovik::sapi {

namespace {

constexpr size_t HeaderSize = 44;

// Stores the low byte first by shifting, whatever the machine's byte order: 22050 (0x5622) becomes
// 22 56.
void Put16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

void Put32(unsigned char* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

// The canonical 44-byte header of a 16-bit mono PCM file.
void MakeHeader(unsigned char* h, int rate, uint64_t samples) {
  uint64_t bytes64 = samples * 2;
  // The size is capped so that 36 + dataBytes still fits in 32 bits. 1000 samples give 2000 data
  // bytes and a RIFF size of 2036.
  uint32_t dataBytes = bytes64 > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : static_cast<uint32_t>(bytes64);
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);                               // fmt chunk size
  Put16(h + 20, 1);                                // PCM
  Put16(h + 22, 1);                                // mono
  Put32(h + 24, static_cast<uint32_t>(rate));      // sample rate
  Put32(h + 28, static_cast<uint32_t>(rate) * 2);  // bytes a second
  Put16(h + 32, 2);                                // block align
  Put16(h + 34, 16);                               // bits a sample
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes);
}

}  // namespace

int SampleRateOfFormat(int formatType) {
  switch (formatType) {
    case SAFT16kHz16BitMono: return 16000;
    case SAFT22kHz16BitMono: return 22050;
    default: return 0;
  }
}

SpFileStream::~SpFileStream() {
  std::lock_guard<std::mutex> guard(Lock_);
  if (File_ != nullptr) FinishLocked();
}

int SpFileStream::FormatType() const {
  std::lock_guard<std::mutex> guard(Lock_);
  return Format_.Type;
}

void SpFileStream::SetFormatType(int type) {
  // Refusing unknown types here means Open always gets a non-zero rate from Format_.
  if (SampleRateOfFormat(type) == 0)
    throw ESpeechError(E_INVALIDARG, "Неизвестный формат звука " + std::to_string(type));
  std::lock_guard<std::mutex> guard(Lock_);
  Format_.Type = type;
}

void SpFileStream::Open(const std::string& path, int mode, bool /*doEvents*/) {
  if (mode != SSFMCreateForWrite)
    throw ESpeechError(E_NOTIMPL, "Звуковой файл можно только создать для записи");
  std::lock_guard<std::mutex> guard(Lock_);
  // The old file is finished before the new one is tried, so if creation then fails the stream is
  // left closed.
  if (File_ != nullptr) FinishLocked();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    // Saved at once, since later calls may overwrite errno.
    int err = errno;
    throw ESpeechError(ResultFromErrno(err),
                       "Не удаётся создать звуковой файл " + path + ": " + SystemErrorText(err));
  }
  std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
  unsigned char header[HeaderSize];
  FileRate_ = SampleRateOfFormat(Format_.Type);
  // Reserves the 44 bytes that FinishLocked overwrites in place.
  MakeHeader(header, FileRate_, 0);
  if (std::fwrite(header, 1, HeaderSize, f) != HeaderSize) {
    int err = errno;
    std::fclose(f);
    throw ESpeechError(ResultFromErrno(err),
                       "Не удаётся записать звуковой файл " + path + ": " + SystemErrorText(err));
  }
  // Members change only after the header is written; a throw above leaves File_ null.
  File_ = f;
  Path_ = path;
  Samples_ = 0;
  Failed_ = false;
  WriteError_ = 0;
  InputRate_ = 0;
}

bool SpFileStream::IsOpen() const {
  std::lock_guard<std::mutex> guard(Lock_);
  return File_ != nullptr;
}

int SpFileStream::WriteError() const {
  std::lock_guard<std::mutex> guard(Lock_);
  return WriteError_;
}

uint64_t SpFileStream::SamplesWritten() const {
  std::lock_guard<std::mutex> guard(Lock_);
  return Samples_;
}

bool SpFileStream::WriteRaw(const int16_t* samples, size_t count) {
  if (count == 0) return true;
  // the file holds little-endian samples; so does every machine we build for
  static_assert(sizeof(int16_t) == 2);
  if (std::fwrite(samples, 2, count, File_) != count) {
    Failed_ = true;
    // A failed write must leave a non-zero number, so EIO stands in when errno is 0.
    WriteError_ = errno != 0 ? errno : EIO;
    return false;
  }
  Samples_ += count;
  return true;
}

bool SpFileStream::Write(const int16_t* samples, size_t count, int inputRate) {
  std::lock_guard<std::mutex> guard(Lock_);
  // Failed_ stays set until the next Open, so one failure refuses all later writes to this file.
  if (File_ == nullptr || Failed_) return false;
  if (inputRate == FileRate_) return WriteRaw(samples, count);
  // The resampler is kept between calls because it carries filter state across chunk borders.
  if (Resampler_ == nullptr || inputRate != InputRate_) {
    if (Resampler_ != nullptr) soxr_delete(Resampler_);
    soxr_error_t error = nullptr;
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    Resampler_ = soxr_create(inputRate, FileRate_, 1, &error, &io, &quality, nullptr);
    if (error != nullptr) {
      Resampler_ = nullptr;
      Failed_ = true;
      return false;
    }
    InputRate_ = inputRate;
  }
  // Multiplying before dividing keeps the precision: 441 samples from 22050 to 16000 Hz give 320,
  // plus 64 spare.
  std::vector<int16_t> out(count * static_cast<size_t>(FileRate_) / static_cast<size_t>(inputRate) + 64);
  while (count > 0) {
    size_t used = 0, made = 0;
    if (soxr_process(Resampler_, samples, count, &used, out.data(), out.size(), &made) != nullptr) {
      Failed_ = true;
      return false;
    }
    if (!WriteRaw(out.data(), made)) return false;
    samples += used;
    count -= used;
    // No input taken and no output made would otherwise loop forever.
    if (used == 0 && made == 0) break;
  }
  return true;
}

bool SpFileStream::FinishLocked() {
  bool ok = !Failed_;
  if (Resampler_ != nullptr) {
    if (ok) {
      std::vector<int16_t> out(4096);
      for (;;) {
        size_t made = 0;
        // Null input tells soxr that the input has ended; it then hands out its delayed samples
        // until none are made.
        if (soxr_process(Resampler_, nullptr, 0, nullptr, out.data(), out.size(), &made) != nullptr) {
          ok = false;
          break;
        }
        if (made == 0) break;
        if (!WriteRaw(out.data(), made)) {
          ok = false;
          break;
        }
      }
    }
    soxr_delete(Resampler_);
    Resampler_ = nullptr;
  }
  unsigned char header[HeaderSize];
  // Built after the drain, so that Samples_ includes the tail.
  MakeHeader(header, FileRate_, Samples_);
  // the last samples reach the file here, and a full disk may show only now
  auto failed = [this, &ok] {
    // Keeps the earliest error; after a resampler failure ok is already false and WriteError_
    // stays 0.
    if (ok && WriteError_ == 0) WriteError_ = errno != 0 ? errno : EIO;
    ok = false;
  };
  // Cleared so that an old errno is not taken for the cause of a failure below.
  errno = 0;
  if (std::fflush(File_) != 0) failed();
  if (std::fseek(File_, 0, SEEK_SET) != 0 || std::fwrite(header, 1, HeaderSize, File_) != HeaderSize)
    failed();
  if (std::fclose(File_) != 0) failed();
  File_ = nullptr;
  return ok;
}

void SpFileStream::Close() {
  std::lock_guard<std::mutex> guard(Lock_);
  if (File_ == nullptr) throw ESpeechError(SPERR_STREAM_CLOSED, "Звуковой файл не открыт");
  std::string path = Path_;
  // A zero WriteError_ here means the resampler failed, hence E_FAIL without a system text.
  if (!FinishLocked())
    throw ESpeechError(WriteError_ != 0 ? ResultFromErrno(WriteError_) : E_FAIL,
                       "Не удаётся дописать звуковой файл " + path +
                           (WriteError_ != 0 ? ": " + SystemErrorText(WriteError_) : std::string()));
}

}  // namespace tovik::sapi
