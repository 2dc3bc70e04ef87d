// The voice layer with the real espeak-ng voice: WAV files, markup effects
// on the audio, the speaking queue with Skip, the stress mark, and the
// speakers path into a PulseAudio null sink that the test starts itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/cp1251.h"
#include "speech/espeak_engine.h"
#include "speech/sapi_xml.h"
#include "speech/stress_mark.h"
#include "speech/voice.h"
#include "speech/wav_stream.h"
#include "test_support.h"

using namespace tovik;
using namespace tovik::sapi;
namespace fs = std::filesystem;

namespace {

struct Wav {
  uint16_t Format = 0, Channels = 0, Bits = 0;
  uint32_t Rate = 0, RiffSize = 0, DataSize = 0;
  uintmax_t FileSize = 0;
  std::vector<int16_t> Samples;
  double Seconds() const { return Rate ? double(Samples.size()) / Rate : 0; }
};

// The top byte is made unsigned before the shift, because a byte of 128 or more moved up by 24
// would not fit a signed int. The bytes 22 56 00 00 (hexadecimal) give 0x5622, which is 22050.
uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

Wav ReadWav(const fs::path& path) {
  const std::string file = tovik_test::ReadFile(path);
  const std::vector<unsigned char> bytes(file.begin(), file.end());
  Wav w;
  w.FileSize = bytes.size();
  if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVEfmt ", 8) != 0 || std::memcmp(bytes.data() + 36, "data", 4) != 0)
    return w;
  w.RiffSize = Le32(&bytes[4]);
  w.Format = Le16(&bytes[20]);
  w.Channels = Le16(&bytes[22]);
  w.Rate = Le32(&bytes[24]);
  w.Bits = Le16(&bytes[34]);
  w.DataSize = Le32(&bytes[40]);
  size_t n = (bytes.size() - 44) / 2;
  w.Samples.resize(n);
  if (n > 0) std::memcpy(w.Samples.data(), bytes.data() + 44, n * 2);
  return w;
}

using tovik_test::Rms;

class VoiceTest : public ::testing::Test {
 protected:
  void SetUp() override { Dir = tovik_test::FreshTestFolder("tovik_voice_test_", "_"); }
  void TearDown() override { fs::remove_all(Dir); }

  // Speaks markup into a new WAV file and reads it back.
  Wav SpeakToWav(SpVoice& voice, std::u16string_view markup, int format = SAFT22kHz16BitMono,
                 const std::string& name = "out.wav") {
    auto stream = std::make_shared<SpFileStream>();
    stream->SetFormatType(format);
    fs::path path = Dir / name;
    stream->Open(path.string());
    voice.SetAudioOutputStream(stream);
    voice.Speak(markup, SVSFIsXML);
    stream->Close();
    voice.SetAudioOutputStream(nullptr);
    return ReadWav(path);
  }

  fs::path Dir;
};

const std::u16string Sentence = u"Белые ночи. Сентиментальный роман из воспоминаний мечтателя.";

// Some thousand characters of real prose.
std::u16string LongText() {
  const std::string text = tovik_test::ReadFile(std::string(TEST_CORPUS_DIR) + "/dostoevsky_belye_nochi.txt");
  std::u16string t = Utf8ToUtf16(text.substr(0, 20000));
  EXPECT_GT(t.size(), 5000u);
  return t;
}

}  // namespace

TEST_F(VoiceTest, ListsRussianVoicesFirstWithTheirNameAttribute) {
  SpVoice voice;
  SpObjectTokens tokens = voice.GetVoices(u"", u"");
  ASSERT_GT(tokens.Count(), 1);
  EXPECT_EQ(tokens.Item(0)->GetAttribute(u"Name"), u"Russian");
  EXPECT_EQ(tokens.Item(0)->GetAttribute(u"language"), u"ru");
  EXPECT_FALSE(tokens.Item(0)->GetDescription(0).empty());
  EXPECT_EQ(voice.Voice()->Id(), tokens.Item(0)->Id());
  EXPECT_THROW(tokens.Item(0)->GetAttribute(u"Colour"), ESpeechError);
  EXPECT_THROW(tokens.Item(tokens.Count()), ESpeechError);
  EXPECT_THROW(tokens.Item(-1), ESpeechError);
  SpObjectTokens english = voice.GetVoices(u"Language=en-us", u"");
  ASSERT_EQ(english.Count(), 1);
  EXPECT_EQ(english.Item(0)->GetAttribute(u"Language"), u"en-us");
}

TEST_F(VoiceTest, WritesWavFilesOfBothFormatsWithTheSameSpeech) {
  SpVoice voice;
  Wav w22 = SpeakToWav(voice, Sentence, SAFT22kHz16BitMono, "22.wav");
  Wav w16 = SpeakToWav(voice, Sentence, SAFT16kHz16BitMono, "16.wav");
  for (const Wav* w : {&w22, &w16}) {
    EXPECT_EQ(w->Format, 1);
    EXPECT_EQ(w->Channels, 1);
    EXPECT_EQ(w->Bits, 16);
    EXPECT_EQ(w->DataSize, w->FileSize - 44);
    EXPECT_EQ(w->RiffSize, w->FileSize - 8);
    EXPECT_GT(Rms(w->Samples), 300);
  }
  EXPECT_EQ(w22.Rate, 22050u);
  EXPECT_EQ(w16.Rate, 16000u);
  EXPECT_GT(w22.Seconds(), 2.0);
  EXPECT_LT(w22.Seconds(), 8.0);
  // the synthesiser's timing varies a little with what it spoke before
  EXPECT_NEAR(w16.Seconds(), w22.Seconds(), w22.Seconds() * 0.03);
}

TEST_F(VoiceTest, ResamplingTo16000HzKeepsLengthAndPitch) {
  SpFileStream stream;
  stream.SetFormatType(SAFT16kHz16BitMono);
  stream.Open((Dir / "tone.wav").string());
  std::vector<int16_t> tone(22050);  // one second of 440 Hz, written in uneven pieces
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / 22050.0));
  for (size_t at = 0; at < tone.size(); at += 997)
    ASSERT_TRUE(stream.Write(tone.data() + at, std::min<size_t>(997, tone.size() - at), 22050));
  stream.Close();
  Wav w = ReadWav(Dir / "tone.wav");
  EXPECT_EQ(w.Rate, 16000u);
  EXPECT_NEAR(double(w.Samples.size()), 16000.0, 2.0);
  size_t crossings = 0;
  for (size_t i = 1; i < w.Samples.size(); ++i) crossings += (w.Samples[i - 1] < 0) != (w.Samples[i] < 0);
  EXPECT_NEAR(double(crossings), 880.0, 4.0);
  EXPECT_NEAR(Rms(w.Samples), 8000 / std::sqrt(2.0), 200.0);
}

TEST_F(VoiceTest, FormatChosenWhileAFileIsOpenAppliesToLaterFiles) {
  SpFileStream stream;
  stream.Open((Dir / "a.wav").string());
  stream.SetFormatType(SAFT16kHz16BitMono);
  std::vector<int16_t> tone(2205, 1000);
  ASSERT_TRUE(stream.Write(tone.data(), tone.size(), 22050));
  stream.Close();
  EXPECT_EQ(ReadWav(Dir / "a.wav").Rate, 22050u);
  EXPECT_EQ(ReadWav(Dir / "a.wav").Samples.size(), 2205u);
  stream.Open((Dir / "b.wav").string());
  stream.Close();
  EXPECT_EQ(ReadWav(Dir / "b.wav").Rate, 16000u);
  EXPECT_THROW(stream.Close(), ESpeechError);
  EXPECT_FALSE(stream.Write(tone.data(), tone.size(), 22050));
  EXPECT_THROW(stream.SetFormatType(39), ESpeechError);
  EXPECT_THROW(stream.Open((Dir / "no such folder" / "c.wav").string()), ESpeechError);
}

TEST_F(VoiceTest, SilenceOfOneSecondAddsOneSecond) {
  SpVoice voice;
  double plain = SpeakToWav(voice, Sentence).Seconds();
  double longer = SpeakToWav(voice, u"<SILENCE MSEC = \"1000\"/>" + Sentence).Seconds();
  EXPECT_NEAR(longer - plain, 1.0, 0.02);
}

// Every step of the rate is shorter than the one below, in Russian and in
// English, also for a passage of short clauses, where espeak-ng's own fast
// mode (from 450 words a minute on) comes out longer than its usual mode
// just below it; 10 is three times the normal words a minute, and -10 against 10
// takes more than four times as long.
TEST_F(VoiceTest, EveryRateStepSpeaksFasterThanTheOneBelow) {
  SpVoice voice;
  std::shared_ptr<const SpObjectToken> english;
  const SpObjectTokens voices = voice.GetVoices();
  for (int32_t i = 0; i < voices.Count(); ++i)
    if (voices.Item(i)->GetAttribute(u"Language") == u"en-gb") english = voices.Item(i);
  ASSERT_NE(english, nullptr);
  struct Passage {
    const char* what;
    std::shared_ptr<const SpObjectToken> voice;
    std::u16string text;
  };
  const Passage passages[] = {
      {"Russian", voices.Item(0), Sentence},
      {"Russian clauses", voices.Item(0), u"Раз, два, три. Четыре, пять, шесть! Семь; восемь: девять?"},
      {"English", english, u"It was a wonderful night, such a night as is only possible when we are young."},
      {"English clauses", english, u"One, two, three. Four, five, six! Seven; eight: nine?"},
  };
  for (const Passage& p : passages) {
    SCOPED_TRACE(p.what);
    voice.SetVoice(p.voice);
    voice.SetRate(7);  // an ABSSPEED rate holds whatever the base rate is
    std::vector<double> seconds;
    for (int rate = MinRate; rate <= MaxRate; ++rate) {
      std::u16string tag = u"<RATE ABSSPEED = \"" + Utf8ToUtf16(std::to_string(rate)) + u"\"/>";
      seconds.push_back(SpeakToWav(voice, tag + p.text).Seconds());
    }
    std::string all;
    for (size_t i = 0; i < seconds.size(); ++i)
      all += std::to_string(int(i) + MinRate) + ": " + std::to_string(seconds[i]) + " s\n";
    for (size_t i = 1; i < seconds.size(); ++i)
      EXPECT_LT(seconds[i], seconds[i - 1]) << "rate " << int(i) + MinRate << " is no faster\n" << all;
    EXPECT_GE(seconds.front() / seconds.back(), 4.0) << all;
    // three times the words a minute; espeak-ng's usual mode shortens a
    // sentence's sounds less than its pauses, so the time falls less
    EXPECT_GE(seconds[size_t(-MinRate)] / seconds.back(), 2.4) << all;
    // 0 is espeak-ng's normal rate: the plain text at the base rate 0
    voice.SetRate(0);
    const double normal = SpeakToWav(voice, p.text).Seconds();
    EXPECT_NEAR(seconds[size_t(-MinRate)], normal, normal * 0.02) << all;
    // rates beyond the range are held to it
    EXPECT_NEAR(SpeakToWav(voice, u"<RATE ABSSPEED = \"130\"/>" + p.text).Seconds(), seconds.back(),
                seconds.back() * 0.02);
    EXPECT_NEAR(SpeakToWav(voice, u"<RATE ABSSPEED = \"-130\"/>" + p.text).Seconds(), seconds.front(),
                seconds.front() * 0.02);
  }
}

TEST_F(VoiceTest, TheBaseRateGovernsOnlyTextOutsideAbsoluteRates) {
  SpVoice voice;
  auto at = [&](int base, std::u16string_view markup) {
    voice.SetRate(base);
    return SpeakToWav(voice, markup).Seconds();
  };
  const double zero = at(0, Sentence), five = at(0, u"<RATE ABSSPEED = \"5\"/>" + Sentence);
  ASSERT_LT(five, zero * 0.8);
  struct Case {
    int base;
    std::u16string markup;
    double expected;
    const char* what;
  };
  const Case table[] = {
      {5, Sentence, five, "plain text takes the base rate"},
      {5, u"<RATE ABSSPEED = \"0\"/>" + Sentence, zero, "ABSSPEED 0 under the base rate 5"},
      {5, u"<RATE ABSSPEED = \"5\"/>" + Sentence, five, "ABSSPEED 5 is not added to the base rate 5"},
      {-5, u"<RATE ABSSPEED = \"5\"/>" + Sentence, five, "nor taken from the base rate -5"},
      {0, u"<RATE SPEED = \"5\"/>" + Sentence, five, "a relative rate adds to the base rate"},
      {5, u"<RATE ABSSPEED = \"0\">" + Sentence + u"</RATE>", zero, "an element's absolute rate"},
  };
  for (const Case& c : table) EXPECT_NEAR(at(c.base, c.markup), c.expected, c.expected * 0.02) << c.what;
  // after an element's absolute rate the base rate counts again
  const double both = at(5, u"<RATE ABSSPEED = \"0\">" + Sentence + u"</RATE>" + Sentence);
  EXPECT_NEAR(both, zero + five, (zero + five) * 0.03);
}

TEST_F(VoiceTest, LowerVolumeGivesALowerLevel) {
  SpVoice voice;
  double loud = Rms(SpeakToWav(voice, u"<VOLUME LEVEL = \"100\"/>" + Sentence).Samples);
  double quiet = Rms(SpeakToWav(voice, u"<VOLUME LEVEL = \"20\"/>" + Sentence).Samples);
  EXPECT_GT(quiet, 0);
  EXPECT_LT(quiet, loud * 0.4) << "loud " << loud << ", quiet " << quiet;
}

// The median fundamental frequency of the loud frames, by autocorrelation.
double MedianPitch(const Wav& w) {
  const size_t frame = 2048;
  const size_t minLag = w.Rate / 500, maxLag = w.Rate / 40;
  double level = Rms(w.Samples);
  std::vector<double> pitches;
  for (size_t at = 0; at + frame + maxLag < w.Samples.size(); at += frame) {
    std::vector<int16_t> part(w.Samples.begin() + at, w.Samples.begin() + at + frame);
    if (Rms(part) < level) continue;
    double best = 0;
    size_t bestLag = 0;
    for (size_t lag = minLag; lag <= maxLag; ++lag) {
      double sum = 0;
      for (size_t i = 0; i < frame; ++i) sum += double(w.Samples[at + i]) * w.Samples[at + i + lag];
      if (sum > best) best = sum, bestLag = lag;
    }
    if (bestLag) pitches.push_back(double(w.Rate) / bestLag);
  }
  if (pitches.empty()) return 0;
  std::sort(pitches.begin(), pitches.end());
  return pitches[pitches.size() / 2];
}

TEST_F(VoiceTest, HigherPitchRaisesTheVoice) {
  SpVoice voice;
  double low = MedianPitch(SpeakToWav(voice, u"<PITCH ABSMIDDLE = \"-6\"/>" + Sentence));
  double normal = MedianPitch(SpeakToWav(voice, Sentence));
  double high = MedianPitch(SpeakToWav(voice, u"<PITCH ABSMIDDLE = \"6\"/>" + Sentence));
  EXPECT_LT(low, normal) << low << " Hz, " << normal << " Hz, " << high << " Hz";
  EXPECT_GT(high, normal * 1.15) << low << " Hz, " << normal << " Hz, " << high << " Hz";
}

TEST_F(VoiceTest, SkipFromAnotherThreadEndsALongTextAtOnceAndTheNextTextIsSpoken) {
  SpVoice voice;
  auto stream = std::make_shared<SpFileStream>();
  stream->Open((Dir / "long.wav").string());
  voice.SetAudioOutputStream(stream);
  voice.Speak(LongText(), SVSFlagsAsync | SVSFIsNotXML);
  uint32_t next = voice.Speak(Sentence, SVSFlagsAsync);
  while (stream->SamplesWritten() < 22050) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  int32_t skipped = 0;
  auto t0 = std::chrono::steady_clock::now();
  std::thread stopper([&] { skipped = voice.Skip(u"Sentence", INT_MAX); });
  stopper.join();
  // the long text is over once the sentence behind it is being spoken
  while (voice.Status().CurrentStreamNumber != next && voice.Status().RunningState != SRSEDone)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_TRUE(voice.WaitUntilDone(10000));
  EXPECT_GT(skipped, 10);
  EXPECT_LT(ms, 300) << "Skip took " << ms << " ms";
  stream->Close();
  Wav w = ReadWav(Dir / "long.wav");
  // much less than the whole text (some ten minutes), and the sentence came after it
  EXPECT_LT(w.Seconds(), 120.0);
  EXPECT_GT(w.Seconds(), 3.0);
  EXPECT_EQ(voice.Status().LastHResult, S_OK);
  EXPECT_EQ(voice.Skip(u"Sentence", 5), 0);  // nothing left to skip
  EXPECT_THROW(voice.Skip(u"Word", 1), ESpeechError);
}

TEST_F(VoiceTest, SpeakingIntoAClosedFileFailsAndTheVoiceGoesOn) {
  SpVoice voice;
  auto stream = std::make_shared<SpFileStream>();
  voice.SetAudioOutputStream(stream);  // never opened
  EXPECT_THROW(voice.Speak(Sentence, SVSFIsXML), ESpeechError);
  voice.Speak(Sentence, SVSFlagsAsync);
  EXPECT_TRUE(voice.WaitUntilDone(-1));
  EXPECT_LT(voice.Status().LastHResult, 0);
  EXPECT_GT(SpeakToWav(voice, Sentence).Seconds(), 2.0);
  EXPECT_EQ(voice.Status().LastHResult, S_OK);
  // a text without sound needs no audio device, so it cannot fail for want of one
  voice.SetAudioOutputStream(nullptr);
  EXPECT_NO_THROW(voice.Speak(u"<xml version=\"1.0\"><sapi> </sapi></xml>", SVSFIsXML));
}

TEST_F(VoiceTest, WaitUntilDoneTimesOutWhileTextIsQueued) {
  SpVoice voice;
  auto stream = std::make_shared<SpFileStream>();
  stream->Open((Dir / "w.wav").string());
  voice.SetAudioOutputStream(stream);
  voice.Speak(LongText(), SVSFlagsAsync | SVSFIsNotXML);
  EXPECT_FALSE(voice.WaitUntilDone(1));
  EXPECT_EQ(voice.Status().RunningState, SRSEIsSpeaking);
  voice.Skip(u"Sentence", INT_MAX);
  EXPECT_TRUE(voice.WaitUntilDone(-1));
  EXPECT_TRUE(voice.WaitUntilDone(0));
}

// ---- the stress mark ---------------------------------------------------------

TEST(StressMark, MovesTheStressOntoTheMarkedVowel) {
  const char S = PhonemeSeparator;
  auto join = [&](std::initializer_list<const char*> ps) {
    std::string r;
    for (const char* p : ps) (r += p) += S;
    return r;
  };
  struct Case {
    std::string phonemes;
    std::u16string_view word;
    int vowel;
    std::string expected;
  };
  const Case table[] = {
      {join({"z", "a", "m", "'o", "k"}), u"замок", 0, "z'amVk"},
      {join({"z", "a", "m", "'o", "k"}), u"замок", 1, "zam'ok"},
      {join({"m", "V", "l", "V", "k", "'o"}), u"молоко", 0, "m'olVkV"},
      {join({"p", ";", "a", "t", "'A", "k"}), u"пятак", 0, "p;'atak"},
      {join({"ju", "l", "'A"}), u"юла", 0, "'jula"},
      {join({"m", "a", "r", ";", "'i", "ja"}), u"Мария", 2, "mar;i'ja"},
      // a linking vowel belongs to no letter
      {join({"k", "@-", "r", "a", "s;", "'i", "v", "y", "j"}), u"красивый", 0, "k@-r'as;ivyj"},
      // more vowels than letters: only the stress moves
      {join({"a", "'o", "i"}), u"ао", 2, "ao'i"},
      {join({"z", "a", "m", "'o", "k"}), u"замок", 2, ""},
      {join({"(en)", "w", "'aU", "(ru)"}), u"wow", 0, ""},
      {"z" + std::string(1, S) + "'a b", u"за", 0, ""},
  };
  for (const auto& c : table) {
    EXPECT_EQ(MoveStress(c.phonemes, c.word, c.vowel), c.expected)
        << std::string(c.expected) << " from vowel " << c.vowel;
  }
}

TEST(StressMark, MarkedWordsBecomePhonemesAndOtherTextStays) {
  int asked = 0;
  PhonemesOf engine = [&](const std::string& word) {
    ++asked;
    const char S = PhonemeSeparator;
    if (word == "замок") return std::string("z") + S + "a" + S + "m" + S + "'o" + S + "k";
    if (word == "рука") return std::string("r") + S + "u" + S + "k" + S + "'a";
    return std::string();
  };
  struct Case {
    std::u16string_view text;
    std::string utf8;
    bool phonemes;
  };
  const Case table[] = {
      // the mark stresses the vowel after it, or the one before it when a
      // consonant or the word's end follows
      {u"Старый з>амок.", "Старый [[z'amVk]].", true},
      {u"Старый за>мок.", "Старый [[z'amVk]].", true},
      {u"Старый зам>ок [[x]]", "Старый [[zam'ok]] [ [ x]]", true},
      {u"Старый замо>к.", "Старый [[zam'ok]].", true},
      {u"рука>", "[[ruk'a]]", true},
      {u"ру>ка", "[[r'uka]]", true},
      {u"Старый за>>мок.", "Старый [[z'amVk]].", true},
      // a mark that touches no vowel changes nothing and loses no letter
      {u"Старый >замок.", "Старый замок.", false},
      {u"Старый замок>.", "Старый замок.", false},
      {u"a > b >> c", "a > b >> c", false},
      {u"кот>", "кот", false},
      {u"н>ечто", "нечто", false},  // no transcription: the word as written
      {u"без знаков", "без знаков", false},
  };
  for (const auto& c : table) {
    PreparedText p = PrepareText(c.text, engine);
    EXPECT_EQ(p.Utf8, c.utf8);
    EXPECT_EQ(p.HasPhonemes, c.phonemes) << p.Utf8;
  }
  EXPECT_EQ(asked, 8);
}

TEST_F(VoiceTest, TheRealVoiceSpeaksTheMarkedStress) {
  EspeakEngine& engine = EspeakEngine::Instance();
  PhonemesOf real = [&](const std::string& w) {
    return engine.TextToPhonemes("zle/ru", w, PhonemeSeparator);
  };
  EXPECT_EQ(PrepareText(u"з>амок", real).Utf8, "[[z'amVk]]");
  EXPECT_EQ(PrepareText(u"мол>око", real).Utf8, "[[mVl'okV]]");
  EXPECT_EQ(PrepareText(u"зам>ок", real).Utf8, "[[zam'ok]]");
  // the mark after the vowel: "о>блака" stresses о, not а
  struct Case {
    std::u16string_view marked, same;
  };
  const Case table[] = {
      {u"за>мок", u"з>амок"},   {u"замо>к", u"зам>ок"},   {u"о>блака", u">облака"},
      {u"моло>ко", u"мол>око"}, {u"облака>", u"облак>а"},
  };
  for (const Case& c : table) {
    std::string marked = PrepareText(c.marked, real).Utf8, same = PrepareText(c.same, real).Utf8;
    EXPECT_EQ(marked.rfind("[[", 0), 0u) << marked;
    EXPECT_EQ(marked, same);
  }
  // between two consonants: the word as the voice says it unmarked
  EXPECT_EQ(PrepareText(u"об>лака", real).Utf8, "облака");
  EXPECT_EQ(PrepareText(u"обл>ака", real).Utf8, PrepareText(u"обла>ка", real).Utf8);
  // the synthesiser varies a little from call to call, so the sound is
  // checked for being there and of the word's length
  SpVoice voice;
  Wav usual = SpeakToWav(voice, u"замок", SAFT22kHz16BitMono, "a.wav");
  Wav marked = SpeakToWav(voice, u"з>амок", SAFT22kHz16BitMono, "b.wav");
  EXPECT_GT(Rms(marked.Samples), 300);
  EXPECT_NEAR(marked.Seconds(), usual.Seconds(), 0.3);
  // the mark after the vowel is heard as the mark before it
  Wav after = SpeakToWav(voice, u"замо>к", SAFT22kHz16BitMono, "c.wav");
  Wav before = SpeakToWav(voice, u"зам>ок", SAFT22kHz16BitMono, "d.wav");
  EXPECT_GT(Rms(after.Samples), 300);
  EXPECT_NEAR(after.Seconds(), before.Seconds(), 0.05);
}

TEST(EspeakEngine, StoppedSynthesisLeavesNothingForTheNextTranscription) {
  EspeakEngine& engine = EspeakEngine::Instance();
  std::string text;
  for (int i = 0; i < 20; ++i)
    text += "Была чудная ночь, такая ночь, которая разве только и может быть тогда джаз ";
  int pieces = 0;
  EXPECT_EQ(engine.Synthesize("zle/ru", text, EspeakProsody{}, false, true,
                              [&](const int16_t*, size_t) { return ++pieces < 3; }),
            EspeakResult::Stopped);
  std::string phonemes = engine.TextToPhonemes("zle/ru", "замок", '|');
  EXPECT_EQ(phonemes, "z|a|m|'o|k");
}

// ---- the speakers --------------------------------------------------------------

namespace {

using tovik_test::Stop;

}  // namespace

TEST_F(VoiceTest, SpeakersPlayIntoTheDefaultDeviceAndSkipCutsThemShort) {
  tovik_test::NullSink sink(Dir, "tovik_test");  // the default device while it lives
  ASSERT_TRUE(sink.Ready()) << "pulseaudio could not be started";
  {
    SpVoice voice;  // output: the default audio device
    fs::path recording = Dir / "rec.raw";
    pid_t rec = sink.Record(recording.string());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto t0 = std::chrono::steady_clock::now();
    voice.Speak(u"Раз, два, три.", SVSFIsXML);  // returns once it has been played
    double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Stop(rec);
    std::vector<int16_t> samples = tovik_test::ReadSamples(recording);
    EXPECT_GT(samples.size(), 22050u / 2);
    EXPECT_GT(Rms(samples), 100) << "the recording is silent";
    EXPECT_GT(played, 0.8);  // the speech lasts about a second and a half

    voice.Speak(LongText(), SVSFlagsAsync | SVSFIsNotXML);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto t1 = std::chrono::steady_clock::now();
    std::thread([&] { voice.Skip(u"Sentence", INT_MAX); }).join();
    EXPECT_TRUE(voice.WaitUntilDone(5000));
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t1).count();
    EXPECT_LT(ms, 300) << "Skip took " << ms << " ms";
  }
}
