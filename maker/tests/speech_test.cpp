// TSpeech over the real voice: voice list and choice with the "16" rule,
// WAV blocks, waiting, stopping and the close step's blank.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/cp1251.h"
#include "core/text_processor.h"
#include "speech/speech.h"
#include "test_support.h"

using namespace tovik;

namespace fs = std::filesystem;

namespace {

// What the tests need to know of a WAV file. A file that could not be read as one leaves every
// value at zero, so the checks on rate and length fail by themselves.
struct WavInfo {
  uint32_t Rate = 0;
  size_t Samples = 0;
  double Seconds() const { return Rate ? double(Samples) / Rate : 0; }
  double Rms = 0;
};

// Expects the plain 44-byte header followed by 16-bit mono samples. A short file or one without
// the RIFF mark gives the empty result.
WavInfo ReadWav(const fs::path& path) {
  const std::string file = tovik_test::ReadFile(path);
  const std::vector<unsigned char> b(file.begin(), file.end());
  WavInfo w;
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0) return w;
  // The sample rate is stored low byte first. The top byte is widened to unsigned before the
  // shift, because an int could overflow into its sign bit.
  w.Rate = b[24] | b[25] << 8 | b[26] << 16 | uint32_t(b[27]) << 24;
  uint32_t data = b[40] | b[41] << 8 | b[42] << 16 | uint32_t(b[43]) << 24;
  // The length in the header must match the bytes that really follow it, which also shows that the
  // header was completed when the file was closed.
  EXPECT_EQ(data, b.size() - 44);
  w.Samples = (b.size() - 44) / 2;
  double sum = 0;
  for (size_t i = 0; i < w.Samples; ++i) {
    // The cast to 16 bits brings the sign back: the bytes FF FF make 65535, which becomes -1.
    int16_t v = static_cast<int16_t>(b[44 + 2 * i] | b[45 + 2 * i] << 8);
    sum += double(v) * v;
  }
  // Root mean square of the samples, a measure of loudness that tells speech from a file of
  // silence; a file without samples gives 0 instead of a division by zero.
  w.Rms = w.Samples ? std::sqrt(sum / w.Samples) : 0;
  return w;
}

// A paragraph as the markup formatter makes it, in code page 1251.
std::string Paragraph(const std::string& utf8Text) {
  // The text goes in unescaped, so a test can pass tags such as a great pause, or stray signs,
  // straight to the reader.
  return Utf8ToCp1251(
      " <SILENCE MSEC = \"300\"/>  <PITCH ABSMIDDLE = \"0\"/>  <VOLUME LEVEL = \"100\"/>  "
      "<RATE ABSSPEED = \"0\"/> " +
      utf8Text + " ");
}

// Held as UTF-8; Paragraph converts it to code page 1251, so it must go through there and not
// directly to Speak.
const char* Dialogue =
    "Была чудная ночь , такая ночь , которая разве только и может быть тогда , когда мы молоды , "
    "любезный читатель. Небо было такое звездное , такое светлое небо , что , взглянув на него , "
    "невольно нужно было спросить себя : неужели же могут жить под таким небом разные сердитые и "
    "капризные люди? Это тоже молодой вопрос , любезный читатель , очень молодой , но пошли его вам "
    "господь чаще на душу!..";

// Gives each test its own empty folder for WAV files and removes it afterwards with all it holds.
class SpeechTest : public ::testing::Test {
 protected:
  void SetUp() override { Dir = tovik_test::FreshTestFolder("tovik_speech_test_", "_"); }
  void TearDown() override { fs::remove_all(Dir); }
  fs::path Dir;
};

}  // namespace

TEST(SpeechRules, VoiceNameWithSixteenGives16000Hz) {
  struct Case {
    const char* name;
    int32_t rate;
  };
  // The rule looks for the two digits side by side anywhere in the name, so "160" counts as well,
  // while "1 6" does not.
  const Case table[] = {
      {"Russian", 22050}, {"Nikolai16", 16000}, {"Voice 160 kbit", 16000},
      {"16", 16000},      {"1 6", 22050},       {"", 22050},
  };
  for (const auto& c : table) EXPECT_EQ(TSpeech::SampleRateForVoiceName(c.name), c.rate) << c.name;
}

TEST(SpeechRules, EnvelopeWrapsTheTextAndEscapesNothing) {
  // Leaving the signs alone works only because the markup reader speaks a "<" or "&" that opens no
  // markup.
  EXPECT_EQ(TSpeech::Envelope(" a < b & c "), "<xml version=\"1.0\"><sapi> a < b & c </sapi></xml>");
  EXPECT_EQ(TSpeech::Envelope(""), "<xml version=\"1.0\"><sapi></sapi></xml>");
}

TEST_F(SpeechTest, ListsAndSelectsVoicesAndTellsTheMp3WriterTheRate) {
  TSpeech speech;
  EXPECT_EQ(speech.VoiceIndex, 0);
  ASSERT_GT(speech.VoiceCount, 0);
  EXPECT_EQ(speech.VoiceCount, speech.VoiceTokens.Count());
  ASSERT_EQ(speech.VoiceNames.size(), size_t(speech.VoiceCount));
  EXPECT_EQ(speech.VoiceNames[0], "Russian (ru)");

  int32_t told = 0;
  // Stands in for the MP3 writer and records the rate it is told, which has to agree with the rate
  // of the WAV stream.
  speech.SetLameSampleRate = [&](int32_t rate) { told = rate; };
  speech.SelectVoice(0);
  EXPECT_EQ(speech.SampleRate, 22050);
  EXPECT_EQ(told, 22050);
  EXPECT_EQ(speech.FileStream->FormatType(), sapi::SAFT22kHz16BitMono);

  // no voice for the index: fails, but the index is kept
  EXPECT_THROW(speech.SelectVoice(-1), sapi::ESpeechError);
  // The index is stored even though the call throws, so a caller cannot take VoiceIndex as proof
  // that a voice was selected.
  EXPECT_EQ(speech.VoiceIndex, -1);
  EXPECT_THROW(speech.SelectVoice(speech.VoiceCount), sapi::ESpeechError);
  EXPECT_EQ(speech.VoiceIndex, speech.VoiceCount);

  // a voice named with "16": 16 kHz files and MP3, whatever its description
  auto russian = speech.VoiceTokens.Item(0);
  // Keeps the real voice's id, so that speech still works, and puts "16" in the Name attribute
  // only. The description has no digits, so the 16000 below can come from nowhere but the name.
  speech.VoiceTokens = sapi::SpObjectTokens({std::make_shared<const sapi::SpObjectToken>(
      russian->Id(), u"Plain description",
      std::map<std::u16string, std::u16string>{{u"Name", u"Irina16k"}})});
  speech.SelectVoice(0);
  EXPECT_EQ(told, 16000);
  speech.OpenWaveFile((Dir / "16.wav").string());
  speech.Speak(Paragraph("Шестнадцать килогерц."));
  speech.CloseWaveFile();
  WavInfo w = ReadWav(Dir / "16.wav");
  EXPECT_EQ(w.Rate, 16000u);
  EXPECT_GT(w.Rms, 300);
}

TEST_F(SpeechTest, WritesABlockOfParagraphsIntoOneWavFile) {
  TSpeech speech;
  speech.SelectVoice(0);
  fs::path path = Dir / "0001.wav";
  speech.OpenWaveFile(path.string());
  // Opening a file also makes it the voice's output; UseSpeakers below sets that output back to
  // null.
  EXPECT_EQ(speech.SpVoice->AudioOutputStream(), speech.FileStream);
  speech.SetRate(0);
  speech.Speak(" ");
  speech.Speak(Paragraph("Глава первая.<great pause />"));
  // text of the book that looks like markup is spoken, not refused
  speech.Speak(Paragraph("Если a < b & b < c, то a < c ; AT&T <b>."));
  speech.Speak("");
  speech.CloseWaveFile();
  speech.CloseWaveFile();  // a second close does nothing
  WavInfo w = ReadWav(path);
  EXPECT_EQ(w.Rate, 22050u);
  // Wide bounds, since the exact length depends on the voice: under 4 seconds some paragraph was
  // lost, and over 20 something was spoken that should not be.
  EXPECT_GT(w.Seconds(), 4.0);
  EXPECT_LT(w.Seconds(), 20.0);
  EXPECT_GT(w.Rms, 300);

  // the file is closed now: speaking into it fails
  EXPECT_THROW(speech.Speak(Paragraph("Никуда.")), sapi::ESpeechError);
  // Closing the file does not bring the speakers back, so the output has to be switched by hand.
  speech.UseSpeakers();
  EXPECT_EQ(speech.SpVoice->AudioOutputStream(), nullptr);
  // The file is created but its folder is not, so a path in a missing folder throws.
  EXPECT_THROW(speech.OpenWaveFile((Dir / "missing" / "0002.wav").string()), sapi::ESpeechError);
  TSpeech fresh;
  EXPECT_NO_THROW(fresh.CloseWaveFile());  // never opened
}

// The block pipeline's way of speaking a block: the base rate set to the
// narration's speed, then each formatted paragraph into the WAV file.
TEST_F(SpeechTest, EachVoiceSpeaksAtItsOwnSpeedWhateverTheNarrationSpeed) {
  TSpeech speech;
  speech.SelectVoice(0);
  // Formats the text with the given narration and dialogue speeds, speaks it into a file and
  // returns its length. Each call overwrites the same file, so the length is read before the next
  // one.
  auto seconds = [&](int read, int dial, const char* utf8Text) {
    TTextProcessor processor;
    processor.SpeedRead = read;
    processor.SpeedDial = dial;
    processor.SpeedNote = 0;
    processor.PitchRead = processor.PitchDial = processor.PitchNote = 0;
    processor.GainRead = processor.GainDial = processor.GainNote = 100;
    fs::path path = Dir / "block.wav";
    speech.OpenWaveFile(path.string());
    for (const std::string& paragraph : processor.FormatParagraphs(Utf8ToCp1251(utf8Text), {})) {
      // The base rate follows the narration's speed even for dialogue, whose own rate is set in
      // the markup of the paragraph.
      speech.SetRate(processor.SpeedRead);
      speech.Speak(paragraph);
    }
    speech.CloseWaveFile();
    return ReadWav(path).Seconds();
  };
  const char* dialogue = "\r\n - Куда же вы идёте так поздно, любезный читатель, и зачем?";
  const char* narration = "\r\n Была чудная ночь, такая ночь, которая бывает только тогда, когда мы молоды.";
  const double dialAt0 = seconds(0, 0, dialogue), dialAt5 = seconds(0, 5, dialogue);
  // Makes sure first that a dialogue speed of 5 is clearly heard; otherwise the equal lengths
  // below would prove nothing.
  ASSERT_LT(dialAt5, dialAt0 * 0.8);
  // Dialogue at speed 0 must keep its length within 2 percent while the base rate goes from one
  // end of its range to the other.
  for (int read : {-10, -5, 5, 10})
    EXPECT_NEAR(seconds(read, 0, dialogue), dialAt0, dialAt0 * 0.02) << "narration at " << read;
  // the narration's own speed is not doubled by the base rate
  const double readAt5 = seconds(5, 0, narration), readAt0 = seconds(0, 0, narration);
  const double readAt10 = seconds(10, 0, narration);
  EXPECT_LT(readAt5, readAt0 * 0.8);
  // If the base rate were added to the marked one, speed 5 would become 10, and speed 10 would
  // become 20 and be clamped to 10 as well. Both would then last equally long, and this check
  // would fail.
  EXPECT_LT(readAt10, readAt5 * 0.9);
}

TEST_F(SpeechTest, StopSpeakingEndsTheWaitOfTheWorker) {
  TSpeech speech;
  speech.SelectVoice(0);
  speech.OpenWaveFile((Dir / "stop.wav").string());
  std::string text;
  // Long enough that the worker is certainly still speaking when the stop comes.
  for (int i = 0; i < 30; ++i) text += Dialogue;
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    // An exception that left the thread's function would end the whole test program; here it
    // matters only that Speak returns.
    try {
      speech.Speak(Paragraph(text));
    } catch (...) {
    }
    returned = true;
  });
  // Waits for one second of sound at 22050 samples per second, so the stop falls in the middle of
  // the speech and not before it began.
  while (speech.FileStream->SamplesWritten() < 22050)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  auto t0 = std::chrono::steady_clock::now();
  speech.StopSpeaking();
  // Gives up after 5 seconds, so a late return shows up as a failed time limit.
  while (!returned && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  worker.join();
  EXPECT_LT(ms, 300);
  speech.CloseWaveFile();
  EXPECT_LT(ReadWav(Dir / "stop.wav").Seconds(), 60.0);  // the whole would be some ten minutes
  speech.StopSpeaking();                                 // nothing is being spoken: no effect
}

TEST_F(SpeechTest, BlankSpokenWhileAParagraphIsSpokenReturnsAfterIt) {
  TSpeech speech;
  speech.SelectVoice(0);
  std::string text = std::string(Dialogue) + " " + Dialogue + " " + Dialogue;
  speech.OpenWaveFile((Dir / "alone.wav").string());
  speech.Speak(Paragraph(text));
  speech.CloseWaveFile();
  // The length of the same text spoken without interruption, to compare with the file made by two
  // threads.
  double alone = ReadWav(Dir / "alone.wav").Seconds();

  speech.OpenWaveFile((Dir / "both.wav").string());
  std::atomic<bool> workerDone{false};
  std::thread worker([&] {
    speech.Speak(Paragraph(text));
    workerDone = true;
  });
  // The blank may only be sent once the paragraph is under way; sent earlier, it could be spoken
  // first and return at once.
  while (speech.SpVoice->Status().RunningState != sapi::SRSEIsSpeaking)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  // Waits its turn behind the worker's paragraph, which makes it a way to wait for the end of
  // speech.
  speech.Speak(" ");
  // the paragraph has been spoken in full by now
  EXPECT_EQ(speech.SpVoice->Status().RunningState, sapi::SRSEDone);
  worker.join();
  EXPECT_TRUE(workerDone);
  speech.CloseWaveFile();
  // Nearly equal lengths show that the blank neither cut the paragraph short nor added a
  // noticeable pause.
  EXPECT_NEAR(ReadWav(Dir / "both.wav").Seconds(), alone, alone * 0.05);
}

// A block as the pipeline speaks it, into its own WAV file: the same block
// gives the same bytes however often and after whatever it is spoken, also
// after a block that was stopped in the middle.
TEST_F(SpeechTest, TheSameBlockGivesTheSameWavBytesWhateverWasSpokenBefore) {
  TSpeech speech;
  speech.SelectVoice(0);
  TTextProcessor processor;
  // Narration, dialogue and notes get different speeds and pitches, so a state left over from one
  // paragraph would change the bytes of the next.
  processor.SpeedRead = 0;
  processor.SpeedDial = 2;
  processor.SpeedNote = -1;
  processor.PitchRead = 0;
  processor.PitchDial = 3;
  processor.PitchNote = -2;
  processor.GainRead = processor.GainDial = processor.GainNote = 90;
  const std::string block = Utf8ToCp1251(
      "\r\n Белые ночи. Была чудная ночь, такая ночь, которая разве только и может быть тогда, когда мы "
      "молоды, любезный читатель.\r\n - Неужели? - спросил он. - Так и было!\r\n");
  // Returns the whole file, header included, so that two results can be compared byte for byte.
  auto speakBlock = [&](const std::string& name) {
    const fs::path path = Dir / name;
    speech.OpenWaveFile(path.string());
    for (const std::string& paragraph : processor.FormatParagraphs(block, {})) {
      speech.SetRate(processor.SpeedRead);
      speech.Speak(paragraph);
    }
    speech.CloseWaveFile();
    return tovik_test::ReadFile(path);
  };
  const std::string first = speakBlock("first.wav");
  // Asks for more than half a second of sound (22050 bytes are 11025 samples), because two empty
  // files would also be equal.
  ASSERT_GT(first.size(), 44u + 22050u);
  // Compared inside EXPECT_TRUE so that a failure prints the short message and not two whole
  // binary files.
  EXPECT_TRUE(speakBlock("again.wav") == first) << "the block spoken a second time differs";

  // Something else, stopped in the middle, then the block again.
  speech.OpenWaveFile((Dir / "stopped.wav").string());
  std::string text;
  for (int i = 0; i < 10; ++i) text += Dialogue;
  // Goes to the voice directly and asynchronously, so this same thread is free to stop it. The
  // envelope and the conversion to UTF-16 therefore have to be done here.
  speech.SpVoice->Speak(Cp1251ToUtf16(TSpeech::Envelope(Paragraph(text))),
                        sapi::SVSFlagsAsync | sapi::SVSFIsXML);
  while (speech.FileStream->SamplesWritten() < 22050)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  speech.StopSpeaking();
  // Waits without a time limit until the voice has really ended, so nothing is still writing when
  // the file is closed.
  speech.SpVoice->WaitUntilDone(-1);
  speech.CloseWaveFile();
  EXPECT_TRUE(speakBlock("after-stop.wav") == first) << "the block spoken after a stopped one differs";
}
