/*
 * Encodes small generated sounds to MP3 and checks the resulting files, the order of the events,
 * the configuration record, and the behaviour on abort and on failure. Inputs are written as WAV
 * files, the coder gets its settings and two file lists, and Encode() pairs each input with the
 * output at the same position. The events are gathered as one list of strings, so their order and
 * their percentages are compared together. One test decodes its result again and needs the lame
 * command-line program for that.
 */
#include "lame/lame_coder.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace tovik;

namespace {

using tovik_test::ReadFile;
using tovik_test::RunQuietly;

// A temporary folder of the test's own.
class TempDir : public tovik_test::TempDir {
 public:
  TempDir() : tovik_test::TempDir("lame_coder_test_") {}
};

// Writes the low byte first, as WAV requires, whatever the byte order of the machine: 22050 is
// 0x5622 and becomes 0x22, 0x56.
void Put16(std::string& s, uint16_t v) {
  s += char(v & 0xFF);
  s += char(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
  // The low half goes first, which keeps all four bytes in ascending order.
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// A 16-bit mono WAV file as the voice writes it.
void WriteWav(const std::string& path, uint32_t rate, const std::vector<int16_t>& samples) {
  std::string h = "RIFF";
  // The RIFF size leaves out its own first 8 bytes, so 36 of the 44 header bytes count. With 5000
  // samples it is 36 + 10000 = 10036.
  Put32(h, 36 + samples.size() * 2);
  h += "WAVEfmt ";
  Put32(h, 16);
  // The 16 bytes of format data say in turn: PCM, one channel, sample rate, bytes per second, 2
  // bytes per sample frame and 16 bits per sample.
  Put16(h, 1);
  Put16(h, 1);
  Put32(h, rate);
  Put32(h, rate * 2);
  Put16(h, 2);
  Put16(h, 16);
  h += "data";
  Put32(h, samples.size() * 2);
  std::ofstream f(path, std::ios::binary);
  f << h;
  // The samples are written as they lie in memory, which matches the format on a little-endian
  // machine.
  f.write(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

std::vector<int16_t> Tone(uint32_t rate, double seconds) {
  // A part of a sample is dropped. Two seconds at 16000 Hz give 32000 samples of a 440 Hz tone,
  // whose peak of 8000 is well below the 16-bit limit.
  std::vector<int16_t> s(static_cast<size_t>(rate * seconds));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / rate));
  return s;
}

// Bit rate (kbit/s) and sample rate of the first MPEG-2 / MPEG-1 layer III frame.
void FirstFrame(const std::string& mp3, int* kbps, int* rate) {
  static const int kBitratesV2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
  static const int kBitratesV1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static const int kRatesV1[] = {44100, 48000, 32000}, kRatesV2[] = {22050, 24000, 16000};
  *kbps = *rate = 0;
  // Both results stay 0 when no header is found, and no case expects that. Adding 4 to i, instead
  // of taking 4 from the size, keeps an empty text from wrapping round to a huge bound.
  for (size_t i = 0; i + 4 < mp3.size(); ++i) {
    auto b = reinterpret_cast<const uint8_t*>(mp3.data()) + i;
    // A frame starts with eleven set bits: the whole first byte and the top three of the second.
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) continue;
    const int version = (b[1] >> 3) & 3;  // 3 = MPEG-1, 2 = MPEG-2, 0 = MPEG-2.5
    // The upper four bits choose the bit rate and the next two the sample rate. For MPEG-2 a third
    // byte of 0x40 has indexes 4 and 0, which means 32 kbit/s at 22050 Hz.
    const int bitIndex = b[2] >> 4, rateIndex = (b[2] >> 2) & 3;
    // These are reserved values, so the bytes are no real header. The check also keeps the index
    // inside the three-entry rate tables.
    if (rateIndex == 3 || version == 1) continue;
    *kbps = version == 3 ? kBitratesV1[bitIndex] : kBitratesV2[bitIndex];
    *rate = version == 3 ? kRatesV1[rateIndex] : version == 2 ? kRatesV2[rateIndex] : kRatesV2[rateIndex] / 2;
    return;
  }
}

// The main window's coder: mono, high quality, no CRC.
void SetUpLikeTheWindow(TLameCoder& c, uint32_t rate, uint32_t kbps) {
  c.SampleRate = rate;
  c.Bitrate = kbps;
  c.Quality = HIGH_QUALITY;
  c.CRC = false;
  c.SetMode(MONO);
}

// Turns the coder's events into strings in the order they arrive. The handlers hold a pointer to
// this object, so it must stay in place and alive while the coder encodes.
struct Recorder {
  std::vector<std::string> events;
  void Attach(TLameCoder& c) {
    c.OnBeginProcess = [this](TLameCoder*) { events.push_back("begin-process"); };
    c.OnBeginFile = [this](TLameCoder*, uint16_t n, const std::string&) {
      events.push_back("begin-file " + std::to_string(n));
    };
    c.OnProgress = [this](TLameCoder*, uint16_t p) { events.push_back(std::to_string(p)); };
    c.OnEndFile = [this](TLameCoder*, uint16_t n, const std::string&) {
      events.push_back("end-file " + std::to_string(n));
    };
    c.OnEndProcess = [this](TLameCoder*) { events.push_back("end-process"); };
  }
};

}  // namespace

TEST(LameCoder, EncodesVoiceWavToDecodableMp3AtTheInputRateAndBitrate) {
  TempDir dir;
  struct Case {
    uint32_t rate;
    uint32_t kbps;
  };
  for (Case c : {Case{22050, 32}, Case{16000, 8}, Case{16000, 128}, Case{22050, 64}}) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz " + std::to_string(c.kbps) + " kbit/s");
    WriteWav(dir / "a.wav", c.rate, Tone(c.rate, 2.0));
    TLameCoder coder;
    SetUpLikeTheWindow(coder, c.rate, c.kbps);
    coder.InputFiles() = {dir / "a.wav"};
    coder.OutputFiles = {dir / "a.mp3"};
    coder.Encode();

    int kbps, rate;
    FirstFrame(ReadFile(dir / "a.mp3"), &kbps, &rate);
    // A coder that resampled or chose another bit rate would still give a playable file, so the
    // first frame is checked against the request.
    EXPECT_EQ(kbps, static_cast<int>(c.kbps));
    EXPECT_EQ(rate, static_cast<int>(c.rate));

    ASSERT_EQ(RunQuietly({"lame", "--quiet", "--decode", dir / "a.mp3", dir / "back.wav"}), 0);
    const std::string back = ReadFile(dir / "back.wav");
    ASSERT_GT(back.size(), 44u);
    uint32_t backRate;
    // The sample rate stands at byte 24 of the WAV header.
    std::memcpy(&backRate, back.data() + 24, 4);
    EXPECT_EQ(backRate, c.rate);
    // After the 44 header bytes each mono sample takes 2 bytes. The tolerance leaves room for the
    // padding that MP3 coding adds at the ends.
    const double seconds = (back.size() - 44) / 2.0 / c.rate;
    EXPECT_NEAR(seconds, 2.0, 0.15);
  }
}

TEST(LameCoder, ConfigurationRecordOfTheWindowsCoder) {
  TempDir dir;
  WriteWav(dir / "a.wav", 22050, Tone(22050, 0.1));
  TLameCoder coder;
  SetUpLikeTheWindow(coder, 22050, 32);
  coder.InputFiles() = {dir / "a.wav"};
  coder.OutputFiles = {dir / "a.mp3"};
  coder.Encode();

  // The record is read after Encode(), with the values that encoding used.
  const BE_CONFIG& r = coder.Config();
  const uint32_t expected[] = {256, 1, 331, 22050, 0, 3, 32, 320, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4};
  uint32_t actual[19];
  // The record is compared as 19 raw 32-bit words, so a field that moved or changed its width is
  // caught as well as a wrong value. The bytes are copied because reading the record through
  // another type is not allowed.
  std::memcpy(actual, &r, sizeof actual);
  for (int i = 0; i < 19; ++i) EXPECT_EQ(actual[i], expected[i]) << "field at offset " << i * 4;
  for (uint8_t b : r.btReserved) ASSERT_EQ(b, 0);

  coder.CRC = true;  // a true flag is all 32 bits set
  // The changed property reaches the record through another encoding, so Encode() has to run again
  // before the flag is read.
  coder.Encode();
  EXPECT_EQ(static_cast<uint32_t>(coder.Config().bCRC), 0xFFFFFFFFu);
}

TEST(LameCoder, ProgressFollowsTheChunks) {
  TempDir dir;
  // 10044 bytes: a header and 10000 bytes of samples; at 22050 Hz mono a chunk is 1152 bytes.
  WriteWav(dir / "a.wav", 22050, std::vector<int16_t>(5000, 100));
  ASSERT_EQ(fs::file_size(dir / "a.wav"), 10044u);
  TLameCoder coder;
  SetUpLikeTheWindow(coder, 22050, 32);
  Recorder rec;
  rec.Attach(coder);
  coder.InputFiles() = {dir / "a.wav"};
  coder.OutputFiles = {dir / "a.mp3"};
  coder.Encode();
  // The percentages are of the 10000 sample bytes, without the header, and are cut, not rounded:
  // 1152 gives 11 and 2304 gives 23. Eight full chunks reach 92, and the remaining 784 bytes make
  // 100.
  EXPECT_EQ(rec.events,
            (std::vector<std::string>{"begin-process", "begin-file 0", "11", "23", "34", "46", "57", "69",
                                      "80", "92", "100", "end-file 0", "end-process"}));
}

TEST(LameCoder, EmptyWavStillFlushesAndEnds) {
  TempDir dir;
  WriteWav(dir / "a.wav", 16000, {});
  TLameCoder coder;
  SetUpLikeTheWindow(coder, 16000, 32);
  Recorder rec;
  rec.Attach(coder);
  coder.InputFiles() = {dir / "a.wav"};
  coder.OutputFiles = {dir / "a.mp3"};
  coder.Encode();
  // With no samples there is no chunk and so no progress event, but the file still gets its begin
  // and end.
  EXPECT_EQ(rec.events,
            (std::vector<std::string>{"begin-process", "begin-file 0", "end-file 0", "end-process"}));
  EXPECT_TRUE(fs::exists(dir / "a.mp3"));
}

TEST(LameCoder, FileWithoutWaveFormIsEncodedWholeAsRawSamples) {
  TempDir dir;
  {
    // The inner block closes the stream, so all 2000 bytes are in the file before the coder opens
    // it.
    std::ofstream f(dir / "raw.pcm", std::ios::binary);
    f << std::string(2000, '\x01');
  }
  TLameCoder coder;
  SetUpLikeTheWindow(coder, 22050, 32);
  Recorder rec;
  rec.Attach(coder);
  coder.InputFiles() = {dir / "raw.pcm"};
  coder.OutputFiles = {dir / "raw.mp3"};
  coder.Encode();
  // 576 samples a chunk, taken as 576 bytes from the first byte on.
  EXPECT_EQ(rec.events, (std::vector<std::string>{"begin-process", "begin-file 0", "28", "57", "86", "100",
                                                  "end-file 0", "end-process"}));
}

TEST(LameCoder, CancelDuringTheLastChunkSkipsFlushAndEndEvents) {
  TempDir dir;
  WriteWav(dir / "a.wav", 22050, std::vector<int16_t>(5000, 100));
  TLameCoder coder;
  SetUpLikeTheWindow(coder, 22050, 32);
  Recorder rec;
  rec.Attach(coder);
  coder.OnProgress = [&](TLameCoder* c, uint16_t p) {
    rec.events.push_back(std::to_string(p));
    // All samples of the first file have been handled at 100, so what the abort can still prevent
    // is the flush, the end events and the second file.
    if (p == 100) c->Abort();
  };
  coder.InputFiles() = {dir / "a.wav", dir / "a.wav"};
  coder.OutputFiles = {dir / "a.mp3", dir / "b.mp3"};
  coder.Encode();
  EXPECT_EQ(rec.events.back(), "100");
  EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "begin-file 1"), 0);
  EXPECT_FALSE(fs::exists(dir / "b.mp3"));

  // An abort between encodings has no effect on the next one.
  coder.Abort();
  rec.events.clear();
  // Removing the handler takes away the abort and the percentages, which is why the list below
  // holds begin and end events alone.
  coder.OnProgress = nullptr;
  coder.Encode();
  EXPECT_EQ(rec.events, (std::vector<std::string>{"begin-process", "begin-file 0", "end-file 0",
                                                  "begin-file 1", "end-file 1", "end-process"}));
}

TEST(LameCoder, CodersOnSeveralThreadsEncodeSideBySideAsEachWouldAlone) {
  TempDir dir;
  // Four different sounds, each encoded alone first.
  constexpr int kCoders = 4;
  std::vector<std::string> alone(kCoders);
  for (int i = 0; i < kCoders; ++i) {
    // Rates alternate and lengths grow from 1.0 to 2.5 seconds, so state leaking from one coder to
    // another would change its output.
    const uint32_t rate = i % 2 ? 16000 : 22050;
    WriteWav(dir / ("in" + std::to_string(i) + ".wav"), rate, Tone(rate, 1.0 + 0.5 * i));
    TLameCoder coder;
    SetUpLikeTheWindow(coder, rate, 32);
    coder.InputFiles() = {dir / ("in" + std::to_string(i) + ".wav")};
    coder.OutputFiles = {dir / ("alone" + std::to_string(i) + ".mp3")};
    coder.Encode();
    alone[i] = ReadFile(dir / ("alone" + std::to_string(i) + ".mp3"));
    ASSERT_GT(alone[i].size(), 1000u);
  }
  // The same four at once, one coder per thread, several rounds; each
  // coder keeps its own loop state, so every file comes out the same.
  for (int round = 0; round < 3; ++round) {
    std::vector<std::thread> threads;
    std::vector<std::string> errors(kCoders);
    // Ints are used because each thread writes to its own element without a lock; the packed
    // elements of a vector of bool would share memory.
    std::vector<int> ends(kCoders, 0);
    for (int i = 0; i < kCoders; ++i) {
      // The index is captured by value, since the loop changes i while the threads are running.
      threads.emplace_back([&, i] {
        const uint32_t rate = i % 2 ? 16000 : 22050;
        TLameCoder coder;
        SetUpLikeTheWindow(coder, rate, 32);
        coder.HandleWindowMessages = false;
        coder.OnEndProcess = [&ends, i](TLameCoder*) { ++ends[i]; };
        coder.InputFiles() = {dir / ("in" + std::to_string(i) + ".wav")};
        coder.OutputFiles = {dir / ("together" + std::to_string(i) + ".mp3")};
        // An exception that left the thread function would end the whole program, so its text is
        // kept for the check after the join.
        try {
          coder.Encode();
        } catch (const std::exception& e) {
          errors[i] = e.what();
        }
      });
    }
    // The results are read after all threads have joined, so they need no lock.
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kCoders; ++i) {
      SCOPED_TRACE("round " + std::to_string(round) + ", coder " + std::to_string(i));
      EXPECT_EQ(errors[i], "");
      EXPECT_EQ(ends[i], 1);
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole MP3 files as text.
      EXPECT_TRUE(ReadFile(dir / ("together" + std::to_string(i) + ".mp3")) == alone[i]);
    }
  }

  // Abort reaches a coder that encodes on another thread.
  WriteWav(dir / "long.wav", 22050, Tone(22050, 20.0));
  TLameCoder coder;
  SetUpLikeTheWindow(coder, 22050, 32);
  coder.HandleWindowMessages = false;
  // A plain bool is enough because it is read after the join, while the chunk counter is polled
  // during the encoding and must be atomic.
  bool ended = false;
  std::atomic<int> chunks{0};
  coder.OnProgress = [&](TLameCoder*, uint16_t) { ++chunks; };
  coder.OnEndProcess = [&](TLameCoder*) { ended = true; };
  coder.InputFiles() = {dir / "long.wav"};
  coder.OutputFiles = {dir / "long.mp3"};
  // The main thread waits for three chunks before it aborts, because an abort that came before the
  // encoding began would have no effect.
  std::thread worker([&] { coder.Encode(); });
  while (chunks < 3) std::this_thread::yield();
  coder.Abort();
  worker.join();
  EXPECT_FALSE(ended);
  EXPECT_LT(chunks.load(), 383);  // 20 s at 22050 Hz are 383 chunks of 1152 samples
}

TEST(LameCoder, PropertyWriters) {
  TLameCoder coder;
  EXPECT_EQ(coder.SampleRate, 44100u);
  EXPECT_EQ(coder.Bitrate, 128u);
  EXPECT_TRUE(coder.CRC);
  EXPECT_EQ(coder.Mode(), STEREO);
  EXPECT_EQ(coder.DefaultExt, ".mp3");
  // Turning on the variable bit rate also turns on its header.
  coder.SetEnableVBR(true);
  EXPECT_TRUE(coder.WriteVBRHeader);
  // Setting the inputs through this method derives the output names by changing the extension to
  // DefaultExt. Tests that assign to InputFiles() fill OutputFiles themselves.
  coder.SetInputFiles({"/books/x/a.wav", "/books/x/b.wav"});
  EXPECT_EQ(coder.OutputFiles, (std::vector<std::string>{"/books/x/a.mp3", "/books/x/b.mp3"}));

  TLameCoder copy;
  copy.OnEndProcess = [](TLameCoder*) {};
  // Assign() takes over settings but neither the file list nor the handlers: the copy has no
  // inputs and keeps its own OnEndProcess, although the source has none.
  copy.Assign(coder);
  EXPECT_TRUE(copy.EnableVBR());
  EXPECT_TRUE(copy.InputFiles().empty());
  EXPECT_TRUE(copy.OnEndProcess);
  EXPECT_GE(coder.LameVersion().MajorVersion(), 3);
}

TEST(LameCoder, FailuresRaiseAndLeaveNothingOpen) {
  TempDir dir;
  TLameCoder coder;
  SetUpLikeTheWindow(coder, 22050, 32);
  Recorder rec;
  rec.Attach(coder);

  coder.InputFiles() = {dir / "missing.wav"};
  coder.OutputFiles = {dir / "a.mp3"};
  EXPECT_THROW(coder.Encode(), EFOpenError);

  WriteWav(dir / "a.wav", 22050, Tone(22050, 0.1));
  coder.InputFiles() = {dir / "a.wav"};
  coder.OutputFiles = {dir / "no-such-folder/a.mp3"};
  EXPECT_THROW(coder.Encode(), EFCreateError);

  // A WAV file cut inside its header has a negative data length.
  {
    std::ofstream f(dir / "short.wav", std::ios::binary);
    const char head[] = "RIFF\x10\0\0\0WAVEfmt ";
    // The length comes from sizeof because the text contains zero bytes. Without the final
    // terminator 16 bytes are written, and 16 less a 44-byte header is -28.
    f.write(head, sizeof head - 1);
  }
  coder.InputFiles() = {dir / "short.wav"};
  coder.OutputFiles = {dir / "short.mp3"};
  EXPECT_THROW(coder.Encode(), ERangeError);
  // One recorder watched all three failures, so none of them reported a finished process.
  EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "end-process"), 0);

  // After the failures the next encoding works normally.
  coder.InputFiles() = {dir / "a.wav"};
  coder.OutputFiles = {dir / "a.mp3"};
  // The same coder object is used again, so a file or state left over from a failed encoding would
  // show here.
  EXPECT_NO_THROW(coder.Encode());
}
