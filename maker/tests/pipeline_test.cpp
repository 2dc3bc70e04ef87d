// The block pipeline end to end, with the real voice, encoder, converter and
// tagger on short books made from the corpus: MP3, WAV, the external
// compressor, speaking aloud into a null sink, the abort at every stage, a
// queue of books, the failures of the finishing step and the power-off.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <lame/lame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "core/cp1251.h"
#include "core/lang_text.h"
#include "core/text_processor.h"
#include "lame/lame_coder.h"
#include "platform/message_box.h"
#include "platform/power.h"
#include "platform/program_folder.h"
#include "speech/speech.h"
#include "speech/speech_error.h"
#include "ui/block_encoders.h"
#include "ui/form_main.h"
#include "ui/voice_thread.h"
#include "test_support.h"

using namespace tovik;

namespace fs = std::filesystem;

namespace {

const fs::path kBuild = TEST_BUILD_DIR;
const fs::path kCorpus = TEST_CORPUS_DIR;

using tovik_test::Lang;
using tovik_test::ReadFile;
using tovik_test::Stop;
using tovik_test::WriteFile;
using tovik_test::WriteScript;

// About `chars` characters of whole paragraphs of a corpus book, from
// paragraph `first` on, in code page 1251 with CR LF line ends.
std::string CorpusText(std::size_t chars, int first = 40) {
  std::istringstream in(ReadFile(kCorpus / "gogol_nos.txt"));
  std::string line, out;
  int n = 0;
  std::size_t taken = 0;
  while (std::getline(in, line) && taken < chars) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(' ') == std::string::npos || n++ < first) continue;
    const std::string cp = Utf8ToCp1251(line);
    out += cp + "\r\n";
    taken += cp.size();
  }
  return out;
}

struct Mp3Facts {
  int sampleRate = 0;
  int bitrate = 0;
  long samples = 0;
  std::string album;
  unsigned track = 0;
};

Mp3Facts ReadMp3(const fs::path& p) {
  Mp3Facts facts;
  {
    TagLib::MPEG::File file(p.c_str());
    if (file.isValid() && file.audioProperties() != nullptr) {
      facts.sampleRate = file.audioProperties()->sampleRate();
      facts.bitrate = file.audioProperties()->bitrate();
    }
    if (file.ID3v2Tag() != nullptr) {
      facts.album = file.ID3v2Tag()->album().to8Bit(true);
      facts.track = file.ID3v2Tag()->track();
    }
  }
  // Decoding the whole file shows that it holds sound frames.
  const std::string data = ReadFile(p);
  hip_t hip = hip_decode_init();
  std::vector<short> left(1 << 16), right(1 << 16);
  std::size_t at = 0;
  if (data.size() > 10 && data.compare(0, 3, "ID3") == 0)  // past the tag
    at = 10 + ((data[6] & 0x7f) << 21 | (data[7] & 0x7f) << 14 | (data[8] & 0x7f) << 7 | (data[9] & 0x7f));
  while (at < data.size()) {
    const std::size_t n = std::min<std::size_t>(512, data.size() - at);
    int got = hip_decode(hip, reinterpret_cast<unsigned char*>(const_cast<char*>(data.data() + at)), n,
                         left.data(), right.data());
    if (got > 0) facts.samples += got;
    at += n;
  }
  hip_decode_exit(hip);
  return facts;
}

class PipelineTest : public tovik_test::WindowTest<QString> {
 protected:
  PipelineTest() : WindowTest("tovik-pipe-") {}
  void SetUp() override {
    WindowTest::SetUp();
    fs::create_directories(folder_ / "out");
    // The program folder holds the converter and the tagger, as beside tovik.
    fs::create_symlink(kBuild / "muldo", folder_ / "muldo");
    fs::create_symlink(kBuild / "id3", folder_ / "id3");
    SetPowerOffCommand({"touch", (folder_ / "powered-off").string()});
    ProvideSpeech();
  }
  void TearDown() override {
    Close();
    SetPowerOffCommand({});
    WindowTest::TearDown();
  }

  // A book of about `chars` characters (code page 1251).
  fs::path Book(const std::string& name, std::size_t chars, int first = 40) {
    const fs::path p = folder_ / name;
    WriteFile(p, CorpusText(chars, first));
    return p;
  }
  // Opens the window on `book` with the given extra settings; one-minute
  // blocks of about 700 characters.
  TFormMain* Open(const fs::path& book, const std::string& extra) {
    WriteFile(folder_ / "Tovik.ini", "[Main]\r\n" + extra + "TextFileName=" + book.string() +
                                         "\r\nDestinationFolderName=" + Out().string() +
                                         "\r\nBlockLength=1\r\nSpeedRead=0\r\nSpeedDial=1\r\nSpeedNote=0\r\n"
                                         "GainRead=100\r\nGainDial=100\r\nGainNote=100\r\n");
    return WindowTest::Open();
  }
  // Waits for the voice to finish before the window goes.
  void Close() override {
    if (FormMain != nullptr) WaitUntil([] { return TVoiceThread::Pending() == 0; });
    WindowTest::Close();
    QApplication::processEvents();
  }
  fs::path Out() const { return folder_ / "out"; }

  // Handles window events until `done` holds (false after a minute).
  static bool WaitUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > 60000) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(1);
    }
    return true;
  }
  // Clicks Play once `when` holds, checked every few milliseconds also while
  // the pipeline waits for a child or the encoder; `before` runs just before.
  void ClickWhen(TFormMain* f, std::function<bool()> when, std::function<void()> before) {
    auto* timer = new QTimer(f);
    QObject::connect(timer, &QTimer::timeout, f, [f, timer, when, before] {
      if (!when()) return;
      timer->stop();
      before();
      f->FlatSpeedButtonPlay->click();
    });
    timer->start(5);
  }
  // Presses Play and waits until the run has ended.
  void Run(TFormMain* f) {
    ASSERT_EQ(f->State, TRunState::Ready);
    f->FlatSpeedButtonPlay->click();
    ASSERT_TRUE(WaitUntil([f] { return f->State != TRunState::Working && TVoiceThread::Pending() == 0; }));
  }
  std::vector<std::string> Files(const fs::path& dir) const {
    std::vector<std::string> names;
    if (fs::exists(dir))
      for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static QString Status(TFormMain* f) { return f->LabelMessage->text(); }
};

TEST_F(PipelineTest, Mp3OutputGivesTaggedNumberedFilesAtTheVoiceRateAndChosenBitrate) {
  const fs::path book = Book("nos.txt", 1100);
  TFormMain* f = Open(book, "Compression=2\r\nID3=Y\r\n");
  ASSERT_EQ(TextProcessor->Blocks.size(), 2u);
  Run(f);
  const fs::path dir = Out() / "nos.txt.Tovik";
  EXPECT_EQ(Files(dir), (std::vector<std::string>{"0001.mp3", "0002.mp3"}));
  for (unsigned n = 1; n <= 2; ++n) {
    Mp3Facts mp3 = ReadMp3(dir / ("000" + std::to_string(n) + ".mp3"));
    EXPECT_EQ(mp3.sampleRate, f->Speech->SampleRate);
    EXPECT_EQ(mp3.bitrate, 32);
    EXPECT_GT(mp3.samples, mp3.sampleRate * 5) << "block " << n << " holds less than five seconds";
    EXPECT_EQ(mp3.album, "nos.txt");
    EXPECT_EQ(mp3.track, n);
  }
  EXPECT_EQ(f->State, TRunState::Ready);
  EXPECT_EQ(Status(f), Lang("Complete"));
  EXPECT_EQ(TextProcessor->BlockNumber, 2);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(PipelineTest, WavOutputKeepsTheBlocksAndTheId3SwitchOffWritesNoTag) {
  const fs::path book = Book("nos.txt", 1100);
  TFormMain* f = Open(book, "Compression=5\r\nID3=Y\r\n");
  Run(f);
  const fs::path dir = Out() / "nos.txt.Tovik";
  EXPECT_EQ(Files(dir), (std::vector<std::string>{"0001.wav", "0002.wav"}));
  const std::string wav = ReadFile(dir / "0001.wav");
  ASSERT_GT(wav.size(), 44u + 22050u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");

  // MP3 without the ID3 switch: no tag.
  fs::remove_all(dir);
  f->FlatCheckBoxID3->SetChecked(false);
  f->FlatComboBoxCompress->SetItemIndex(4);
  f->FlatComboBoxCompressChange();
  f->FlatSpinEditIntegerStartFrom->SetValue(2);
  Run(f);
  EXPECT_EQ(Files(dir), (std::vector<std::string>{"0002.mp3"}));
  Mp3Facts mp3 = ReadMp3(dir / "0002.mp3");
  EXPECT_EQ(mp3.bitrate, 8);
  EXPECT_EQ(mp3.album, "");
  EXPECT_EQ(mp3.track, 0u);
}

TEST_F(PipelineTest, ExternalCompressorRunsOncePerBlockWithTheWavPath) {
  const fs::path book = Book("nos.txt", 1100);
  const fs::path log = folder_ / "compressor.log";
  WriteScript(folder_ / "my compressor", "echo \"$#|$1\" >> '" + log.string() + "'\n");
  TFormMain* f = Open(book, "Compression=1\r\nID3=Y\r\nIsExtCompressor=Y\r\nExtCompressor=" +
                                (folder_ / "my compressor").string() + "\r\n");
  Run(f);
  const fs::path dir = Out() / "nos.txt.Tovik";
  EXPECT_EQ(ReadFile(log), "1|" + (dir / "0001.wav").string() + "\n1|" + (dir / "0002.wav").string() + "\n");
  EXPECT_EQ(Files(dir), (std::vector<std::string>{"0001.wav", "0002.wav"}));
  EXPECT_EQ(Status(f), Lang("Complete"));
}

TEST_F(PipelineTest, SpeakOnlyPlaysIntoTheDefaultDeviceAndWritesNoFile) {
  // A PulseAudio server of the test's own, with a null sink.
  const fs::path pulse = folder_ / "pulse";
  fs::create_directories(pulse);
  auto sink = std::make_unique<tovik_test::NullSink>(pulse, "tovik_test");
  ASSERT_TRUE(sink->Ready()) << "pulseaudio could not be started";

  // Two sentences of the book, a few seconds of speech.
  const std::string text = CorpusText(1);
  std::size_t end = text.find('.', 80);
  const fs::path book = folder_ / "nos.txt";
  WriteFile(book, text.substr(0, end == std::string::npos ? text.size() : end + 1) + "\r\n");
  TFormMain* f = Open(book, "SpeakOnly=Y\r\nCompression=2\r\n");
  const fs::path recording = folder_ / "rec.raw";
  pid_t rec = sink->Record(recording.string());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  bool sawStatus = false;
  f->FlatSpeedButtonPlay->click();
  sawStatus = Status(f) == Lang("SpeakBlock") + "1...";
  ASSERT_TRUE(WaitUntil([f] { return f->State != TRunState::Working && TVoiceThread::Pending() == 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Stop(rec);
  Close();
  sink.reset();

  EXPECT_TRUE(sawStatus);
  const std::vector<int16_t> samples = tovik_test::ReadSamples(recording);
  const double rms = tovik_test::Rms(samples);
  EXPECT_GT(samples.size(), 22050u * 3) << "less than three seconds were played";
  EXPECT_GT(rms, 100) << "the recording is silent";
  EXPECT_FALSE(fs::exists(Out() / "nos.txt.Tovik"));
}

TEST_F(PipelineTest, AbortWhileSpeakingDeletesTheBlockAndANewStartWritesItAgain) {
  const fs::path book = Book("nos.txt", 1100);
  TFormMain* f = Open(book, "Compression=5\r\n");
  const fs::path wav = Out() / "nos.txt.Tovik" / "0001.wav";
  f->FlatSpeedButtonPlay->click();
  ASSERT_EQ(f->State, TRunState::Working);
  // The window answers while the worker speaks: the click aborts at once.
  ASSERT_TRUE(WaitUntil([&] { return f->ParagraphIndex >= 2; }));
  EXPECT_TRUE(fs::exists(wav));
  f->FlatSpeedButtonPlay->click();
  EXPECT_EQ(f->State, TRunState::Ready);
  ASSERT_TRUE(WaitUntil([] { return TVoiceThread::Pending() == 0; }));
  QApplication::processEvents();
  EXPECT_EQ(messages_, std::vector<QString>{Lang("Terminated")});
  EXPECT_FALSE(fs::exists(wav));
  EXPECT_EQ(TextProcessor->BlockNumber, 1);
  EXPECT_EQ(f->FlatSpinEditIntegerStartFrom->Value(), 1);

  // Abort and start again at once: the aborted worker is let go first.
  f->FlatSpeedButtonPlay->click();
  ASSERT_TRUE(WaitUntil([&] { return f->ParagraphIndex >= 1; }));
  f->FlatSpeedButtonPlay->click();
  f->FlatSpeedButtonPlay->click();
  ASSERT_TRUE(WaitUntil([f] { return f->State != TRunState::Working && TVoiceThread::Pending() == 0; }));
  EXPECT_EQ(Files(Out() / "nos.txt.Tovik"), (std::vector<std::string>{"0001.wav", "0002.wav"}));
  EXPECT_EQ(Status(f), Lang("Complete"));
}

// The same book gives the same WAV bytes in every run of the session, also
// when a run was stopped in the middle of a block and started again.
TEST_F(PipelineTest, EveryRunOfTheSessionGivesTheSameBytesAlsoAfterAStop) {
  TFormMain* f = Open(Book("nos.txt", 1100), "Compression=5\r\n");
  const fs::path dir = Out() / "nos.txt.Tovik";
  auto blocks = [&] {
    return std::vector<std::string>{ReadFile(dir / "0001.wav"), ReadFile(dir / "0002.wav")};
  };
  Run(f);
  const std::vector<std::string> clean = blocks();
  ASSERT_GT(clean[1].size(), 44u + 22050u);

  f->FlatSpinEditIntegerStartFrom->SetValue(1);
  Run(f);
  EXPECT_TRUE(blocks() == clean) << "a second run speaks the book differently";

  // Stopped while the first block is spoken, then started again.
  f->FlatSpinEditIntegerStartFrom->SetValue(1);
  f->FlatSpeedButtonPlay->click();
  ASSERT_TRUE(WaitUntil([f] { return f->ParagraphIndex >= 2; }));
  f->FlatSpeedButtonPlay->click();
  ASSERT_TRUE(WaitUntil([] { return TVoiceThread::Pending() == 0; }));
  EXPECT_EQ(messages_, std::vector<QString>{Lang("Terminated")});
  Run(f);
  EXPECT_TRUE(blocks() == clean) << "the run after the stop speaks the book differently";
}

// The stages at which a run can be stopped, each with the window set up for
// it and the moment that shows the stage has come. The compressor and the
// tagger are slow stand-ins that would leave a marker if they lived on.
struct StopStage {
  const char* name;
  std::string settings;  // extra settings keys
  enum Moment { kSpeaking, kEncoding, kChildStarted } moment;
};

const StopStage kStopStages[] = {
    {"speaking", "Compression=2\r\nID3=Y\r\n", StopStage::kSpeaking},
    {"encoding", "Compression=2\r\nID3=Y\r\n", StopStage::kEncoding},
    {"compressing", "Compression=2\r\nIsExtCompressor=Y\r\nExtCompressor=@slow@\r\n",
     StopStage::kChildStarted},
    {"tagging", "Compression=2\r\nID3=Y\r\n", StopStage::kChildStarted},
};

class StopTest : public PipelineTest {
 protected:
  // Opens the window for `stage` on a book of two one-minute blocks, with
  // the slow compressor and a slow tagger in place of the real one; no
  // message and no file of an earlier stage is left.
  TFormMain* OpenFor(const StopStage& stage) {
    messages_.clear();
    fs::remove_all(Out() / "nos.txt.Tovik");
    started_ = folder_ / "started";
    lived_ = folder_ / "lived-on";
    fs::remove(started_);
    const std::string slow = "touch '" + started_.string() + "'; sleep 1; touch '" + lived_.string() + "'\n";
    WriteScript(folder_ / "slow", slow);
    fs::remove(folder_ / "id3");
    WriteScript(folder_ / "id3", slow + "exec '" + (kBuild / "id3").string() + "' \"$@\"\n");
    std::string extra = stage.settings;
    const std::size_t at = extra.find("@slow@");
    if (at != std::string::npos) extra.replace(at, 6, (folder_ / "slow").string());
    TFormMain* f = Open(Book("nos.txt", 1100), extra);
    EXPECT_EQ(TextProcessor->Blocks.size(), 2u);
    return f;
  }
  // Runs `stop` once the stage has come, from inside the run's own event
  // handling (also inside the wait for a child).
  void StopAt(TFormMain* f, const StopStage& stage, std::function<void()> stop) {
    if (stage.moment == StopStage::kEncoding) {
      auto progress = f->Encoders->OnProgress;
      auto fired = std::make_shared<bool>(false);
      f->Encoders->OnProgress = [f, progress, fired, stop](int32_t n, uint16_t p) {
        progress(n, p);
        if (*fired) return;
        *fired = true;
        QTimer::singleShot(0, f, stop);
      };
      return;
    }
    auto* timer = new QTimer(f);
    QObject::connect(timer, &QTimer::timeout, f, [this, f, timer, stage, stop] {
      const bool now = stage.moment == StopStage::kSpeaking ? f->ParagraphIndex >= 2 : fs::exists(started_);
      if (!now) return;
      timer->stop();
      stop();
    });
    timer->start(5);
  }
  // After the stop: nothing of the unfinished blocks is left, and nothing
  // goes on (no file appears, no child finishes its work).
  void ExpectNothingLeftOrGoingOn(const fs::path& dir) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    QApplication::processEvents();
    EXPECT_EQ(Files(dir), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(lived_)) << "the compressor or the tagger went on";
    EXPECT_EQ(TVoiceThread::Pending(), 0);
  }
  fs::path started_, lived_;
};

TEST_F(StopTest, AbortAtEveryStageStopsEverythingAndLeavesNoUnfinishedBlock) {
  for (const StopStage& stage : kStopStages) {
    SCOPED_TRACE(stage.name);
    TFormMain* f = OpenFor(stage);
    StopAt(f, stage, [f] { f->FlatSpeedButtonPlay->click(); });
    Run(f);
    EXPECT_EQ(f->State, TRunState::Ready);
    ExpectNothingLeftOrGoingOn(Out() / "nos.txt.Tovik");
    EXPECT_EQ(messages_, std::vector<QString>{Lang("Terminated")});
    // A new Start begins with the first unfinished block.
    EXPECT_EQ(TextProcessor->BlockNumber, 1);
    EXPECT_EQ(f->FlatSpinEditIntegerStartFrom->Value(), 1);
    Close();
  }
}

TEST_F(StopTest, ClosingTheWindowAtEveryStageStopsTheRunAsTheAbortDoes) {
  for (const StopStage& stage : kStopStages) {
    SCOPED_TRACE(stage.name);
    TFormMain* f = OpenFor(stage);
    bool closed = false;
    StopAt(f, stage, [f, &closed] {
      f->close();
      closed = true;
    });
    f->FlatSpeedButtonPlay->click();
    ASSERT_TRUE(WaitUntil([&] { return closed; }));
    // The window is gone and the run with it, at once.
    EXPECT_FALSE(f->isVisible());
    EXPECT_NE(f->State, TRunState::Working);
    ASSERT_TRUE(WaitUntil([f] { return TVoiceThread::Pending() == 0; }));
    ExpectNothingLeftOrGoingOn(Out() / "nos.txt.Tovik");
    EXPECT_TRUE(messages_.empty());
    Close();
  }
}

TEST_F(PipelineTest, EncodersWorkWhileTheVoiceGoesOnFewWavFilesWaitAndThePowerOffComesLast) {
  // One encoder and a tagger that takes its time: the voice runs ahead of
  // the encoder, and waits once the encoder holds two blocks.
  const fs::path log = folder_ / "tagged.log";
  fs::remove(folder_ / "id3");
  WriteScript(folder_ / "id3", "sleep 0.4; for last; do :; done; echo \"$last\" >> '" + log.string() +
                                   "'; exec '" + (kBuild / "id3").string() + "' \"$@\"\n");
  TFormMain* f = Open(Book("nos.txt", 3000), "Compression=2\r\nID3=Y\r\nShutDown=Y\r\n");
  const std::size_t blocks = TextProcessor->Blocks.size();
  // The power-off notes what the book's folder holds and which blocks were
  // tagged at that moment.
  const fs::path dir = Out() / "nos.txt.Tovik", atPowerOff = folder_ / "at-power-off";
  SetPowerOffCommand({"sh", "-c",
                      "ls '" + dir.string() + "' > '" + atPowerOff.string() + "'; cat '" + log.string() +
                          "' >> '" + atPowerOff.string() + "'"});
  ASSERT_GE(blocks, 4u);
  f->MakeEncoders(1);
  ASSERT_EQ(f->EncoderCapacity(), 2);
  std::size_t mostWavs = 0;
  bool spokeWhileEncoding = false, waitedForTheEncoder = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    std::size_t wavs = 0;
    for (const std::string& name : Files(dir))
      wavs += name.size() > 4 && name.substr(name.size() - 4) == ".wav";
    mostWavs = std::max(mostWavs, wavs);
    if (f->Encoders->Count() > 0 && f->VoicePhase == TFormMain::TVoicePhase::Speaking &&
        TextProcessor->BlockNumber > f->Encoders->LowestBlock())
      spokeWhileEncoding = true;
    if (f->VoicePhase == TFormMain::TVoicePhase::WaitingForEncoder &&
        Status(f).startsWith(Lang("CompressingBlock")))
      waitedForTheEncoder = true;
  });
  watch.start(2);
  Run(f);
  watch.stop();
  EXPECT_TRUE(spokeWhileEncoding);
  EXPECT_TRUE(waitedForTheEncoder);
  // Two held by the encoder and the one being spoken.
  EXPECT_LE(mostWavs, 3u);
  std::vector<std::string> expected;
  std::string tagged;
  for (std::size_t n = 1; n <= blocks; ++n) {
    char name[8];
    std::snprintf(name, sizeof name, "%04zu", n);
    expected.push_back(std::string(name) + ".mp3");
    tagged += (dir / (std::string(name) + ".mp3")).string() + "\n";
  }
  EXPECT_EQ(Files(dir), expected);
  EXPECT_EQ(ReadFile(log), tagged);  // every block tagged once, in order with one encoder
  for (std::size_t n = 1; n <= blocks; ++n) EXPECT_EQ(ReadMp3(dir / expected[n - 1]).track, n);
  // The power-off came when the last block was finished.
  std::string listed;
  for (const std::string& name : expected) listed += name + "\n";
  EXPECT_EQ(ReadFile(atPowerOff), listed + tagged);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(PipelineTest, BlockNumbersBeyondTheStartControlGoOnWithFiveDigits) {
  const fs::path book = Book("nos.txt", 300);
  TFormMain* f = Open(book, "Compression=5\r\n");
  const std::string block = TextProcessor->Blocks[0].substr(0, 60);
  TextProcessor->Blocks.assign(10001, block);
  TextProcessor->BlockNumber = 9999;
  Run(f);
  EXPECT_EQ(Files(Out() / "nos.txt.Tovik"), (std::vector<std::string>{"10000.wav", "10001.wav", "9999.wav"}));
  EXPECT_EQ(TextProcessor->BlockNumber, 10001);
  EXPECT_EQ(f->FlatSpinEditIntegerStartFrom->Value(), 9999);
}

TEST_F(PipelineTest, AQueueOfThreeBooksIsWrittenOneAfterAnother) {
  const fs::path a = Book("a.txt", 300, 40), b = Book("b.txt", 300, 60), c = Book("c.txt", 300, 80);
  TFormMain* f = Open(a, "Compression=5\r\n");
  f->Files = {a.string(), b.string(), c.string()};
  f->FileIndex = 0;
  Run(f);
  for (const char* name : {"a.txt.Tovik", "b.txt.Tovik", "c.txt.Tovik"})
    EXPECT_EQ(Files(Out() / name), std::vector<std::string>{"0001.wav"}) << name;
  EXPECT_EQ(f->FileIndex, 2);
  EXPECT_EQ(TextProcessor->TextFileName, c.string());
  EXPECT_EQ(Status(f), Lang("Complete"));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(PipelineTest, FailuresOfTheRunAndThePowerOff) {
  const fs::path book = Book("nos.txt", 300);
  // The book's folder cannot be made: a file stands in its way.
  WriteFile(Out() / "nos.txt.Tovik", "");
  TFormMain* f = Open(book, "Compression=5\r\n");
  Run(f);
  EXPECT_EQ(f->State, TRunState::NotReady);
  EXPECT_EQ(messages_, std::vector<QString>{Lang("CantCreateDir")});
  Close();
  fs::remove(Out() / "nos.txt.Tovik");

  // A compressor that cannot be started, and one that ends with an error:
  // the block failed, the run ends there and the WAV file stays.
  WriteScript(folder_ / "failing", "exit 3\n");
  for (const char* compressor : {"no such program", "failing"}) {
    SCOPED_TRACE(compressor);
    messages_.clear();
    fs::remove_all(Out() / "nos.txt.Tovik");
    f = Open(Book("nos.txt", 1100),
             "IsExtCompressor=Y\r\nExtCompressor=" + (folder_ / compressor).string() + "\r\n");
    Run(f);
    EXPECT_EQ(f->State, TRunState::Ready);
    EXPECT_EQ(messages_, std::vector<QString>{Lang("ExtCompressorError")});
    EXPECT_EQ(Files(Out() / "nos.txt.Tovik"), std::vector<std::string>{"0001.wav"});
    EXPECT_NE(Status(f), Lang("Complete"));
    EXPECT_EQ(TextProcessor->BlockNumber, 1);
    Close();
  }

  // The MP3 file cannot be created (a folder of its name is in the way):
  // the message, the run ends with the block's WAV file, and the block
  // spoken meanwhile leaves nothing.
  fs::remove_all(Out() / "nos.txt.Tovik");
  fs::create_directories(Out() / "nos.txt.Tovik" / "0001.mp3");
  messages_.clear();
  f = Open(Book("nos.txt", 1100), "Compression=2\r\n");
  Run(f);
  EXPECT_EQ(f->State, TRunState::Ready);
  EXPECT_EQ(messages_, std::vector<QString>{Lang("LameError")});
  EXPECT_EQ(Files(Out() / "nos.txt.Tovik"), (std::vector<std::string>{"0001.mp3", "0001.wav"}));
  EXPECT_TRUE(fs::is_directory(Out() / "nos.txt.Tovik" / "0001.mp3"));
  EXPECT_EQ(TextProcessor->BlockNumber, 1);
  Close();

  // A tagger that ends with an error: the message once, the run goes on to
  // its end with the MP3 files.
  fs::remove_all(Out() / "nos.txt.Tovik");
  fs::remove(folder_ / "id3");
  WriteScript(folder_ / "id3", "exit 2\n");
  messages_.clear();
  f = Open(Book("nos.txt", 1100), "Compression=3\r\nID3=Y\r\n");
  Run(f);
  EXPECT_EQ(messages_, std::vector<QString>{Lang("LameError")});
  EXPECT_EQ(Files(Out() / "nos.txt.Tovik"), (std::vector<std::string>{"0001.mp3", "0002.mp3"}));
  Close();

  // A tagger that cannot be started: said once, with the place where it
  // belongs; the run goes on to its end, and the power-off follows it.
  fs::remove(folder_ / "id3");
  fs::remove_all(Out() / "nos.txt.Tovik");
  messages_.clear();
  const std::string oldPath = getenv("PATH");
  setenv("PATH", "/usr/bin:/bin", 1);
  f = Open(Book("nos.txt", 1100), "Compression=3\r\nID3=Y\r\nShutDown=Y\r\n");
  f->FlatSpeedButtonPlay->click();
  EXPECT_TRUE(WaitUntil([f] { return TVoiceThread::Pending() == 0 && f->State != TRunState::Working; }));
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].endsWith(QString::fromUtf8((folder_ / "id3").string())))
      << messages_[0].toStdString();
  EXPECT_NE(messages_[0], Lang("LameError"));
  EXPECT_EQ(f->State, TRunState::Ready);
  EXPECT_EQ(Files(Out() / "nos.txt.Tovik"), (std::vector<std::string>{"0001.mp3", "0002.mp3"}));
  EXPECT_TRUE(fs::exists(folder_ / "powered-off"));
}

// Reading aloud where the speakers cannot be opened (no sound server): the
// run ends at once in the ready state at the block that was not read, with
// the message, and the sound library's own complaints stay off stderr.
TEST_F(PipelineTest, SpeakersThatCannotBeOpenedEndTheRunAtTheBlockWithAMessage) {
  TFormMain* f = Open(Book("nos.txt", 1100), "SpeakOnly=Y\r\nCompression=2\r\n");
  ASSERT_EQ(TextProcessor->Blocks.size(), 2u);
  std::string errors;
  {
    tovik_test::NoSoundOutput noSound(folder_);
    tovik_test::StderrCapture capture(folder_ / "stderr.txt");
    Run(f);
    errors = capture.Text();
  }
  EXPECT_EQ(messages_, std::vector<QString>{QString::fromUtf8(sapi::kSpeakersFailed)});
  EXPECT_EQ(f->State, TRunState::Ready);
  EXPECT_EQ(Status(f), Lang("PressStart"));
  EXPECT_EQ(TextProcessor->BlockNumber, 1);
  EXPECT_EQ(f->FlatSpinEditIntegerStartFrom->Value(), 1);
  EXPECT_EQ(errors.find("ALSA"), std::string::npos) << errors;
  EXPECT_FALSE(fs::exists(Out() / "nos.txt.Tovik"));
}

// Speakers that fail in the middle of a block (the sound server goes away):
// the same, at the block being read.
TEST_F(PipelineTest, SpeakersThatFailDuringABlockEndTheRunAtTheBlockWithAMessage) {
  const fs::path pulse = folder_ / "pulse";
  fs::create_directories(pulse);
  auto sink = std::make_unique<tovik_test::NullSink>(pulse, "tovik_test");
  ASSERT_TRUE(sink->Ready()) << "pulseaudio could not be started";
  TFormMain* f = Open(Book("nos.txt", 1100), "SpeakOnly=Y\r\nCompression=2\r\n");
  f->FlatSpinEditIntegerStartFrom->SetValue(2);
  f->FlatSpeedButtonPlay->click();
  ASSERT_TRUE(WaitUntil([f] { return f->ParagraphIndex >= 2; }));
  {
    sink.reset();
    tovik_test::NoSoundOutput noSound(folder_);  // nothing to fall back on
    ASSERT_TRUE(WaitUntil([f] { return f->State != TRunState::Working && TVoiceThread::Pending() == 0; }));
  }
  EXPECT_EQ(messages_, std::vector<QString>{QString::fromUtf8(sapi::kSpeakersFailed)});
  EXPECT_EQ(f->State, TRunState::Ready);
  EXPECT_EQ(TextProcessor->BlockNumber, 2);
}

// A WAV file that cannot be written to its end (the disk is full): the run
// ends there, the unfinished block leaves no file, as an abort leaves none,
// and a new Start begins with that block.
TEST_F(PipelineTest, AWavFileThatCannotBeWrittenIsRemovedAndTheRunEndsAtItsBlock) {
  for (const char* compression : {"Compression=5\r\n", "Compression=2\r\nID3=Y\r\n"}) {
    SCOPED_TRACE(compression);
    messages_.clear();
    fs::remove_all(Out() / "nos.txt.Tovik");
    TFormMain* f = Open(Book("nos.txt", 1100), compression);
    f->FlatSpinEditIntegerStartFrom->SetValue(2);
    {
      tovik_test::FileSizeLimit full(200000);  // a block of a minute is some 2.6 MB
      Run(f);
    }
    EXPECT_EQ(messages_, std::vector<QString>{Lang("LameError")});
    EXPECT_EQ(f->State, TRunState::Ready);
    EXPECT_EQ(Files(Out() / "nos.txt.Tovik"), std::vector<std::string>{});
    EXPECT_EQ(TextProcessor->BlockNumber, 2);
    Close();
  }
}

// A pronunciation dictionary whose entries feed each other: the run stops
// before the block is built, with a message that names the entry, and the
// book stays loaded.
TEST_F(PipelineTest, ADictionaryThatGrowsTheBlockWithoutBoundStopsTheRunWithAMessage) {
  std::string dic;
  std::string key = "аа";
  for (int i = 0; i < 64; ++i) {
    dic += key + "=" + key + key + "\r\n";
    key += "а";
  }
  WriteFile(folder_ / "Tovik.dic", Utf8ToCp1251(dic));
  std::string text;
  for (int i = 0; i < 300; ++i) text += "аа ";
  const fs::path book = folder_ / "feeding.txt";
  WriteFile(book, Utf8ToCp1251(text + "\r\n"));
  TFormMain* f = Open(book, "Compression=3\r\n");
  Run(f);
  EXPECT_EQ(f->State, TRunState::Ready);
  ASSERT_EQ(messages_.size(), 1u);
  // The message ends with one of the entries.
  const std::string message = messages_[0].toStdString();
  const std::string entry = message.substr(message.rfind(' ') + 1);
  EXPECT_NE(dic.find("\n" + entry + "\r"), std::string::npos) << message;
  EXPECT_TRUE(Files(Out() / "feeding.txt.Tovik").empty());
}

}  // namespace

int main(int argc, char** argv) { return tovik_test::RunWindowTests(argc, argv); }
