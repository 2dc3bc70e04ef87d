// The speech-markup formatter: voice tags, the formatter's steps on small
// blocks character for character, and a block of a corpus book.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "core/cp1251_tables.h"
#include "core/regexpr.h"
#include "core/dictionary.h"
#include "core/text_processor.h"
#include "fixtures/cp1251/cp1251_text.h"
#include "speech/sapi_xml.h"
#include "speech/speech.h"

using namespace tovik;

namespace {

// The tags with the text processor's values at creation.
const std::string P = " <SILENCE MSEC = \"300\"/> ";
// N, D and R all hold volume 0, and N and R also share rate 130, so only the pitch (100 against
// 80) tells narration from a remark. Each tag has a blank at both ends, so two tags in a row show
// two blanks between them.
const std::string N = " <PITCH ABSMIDDLE = \"100\"/>  <VOLUME LEVEL = \"0\"/>  <RATE ABSSPEED = \"130\"/> ";
const std::string D = " <PITCH ABSMIDDLE = \"130\"/>  <VOLUME LEVEL = \"0\"/>  <RATE ABSSPEED = \"140\"/> ";
const std::string R = " <PITCH ABSMIDDLE = \"80\"/>  <VOLUME LEVEL = \"0\"/>  <RATE ABSSPEED = \"130\"/> ";
// The leading full stop comes on top of the paragraph's own: "Первый абзац." followed by an empty
// line ends in two stops before the three pauses, "Первый абзац" in one.
const std::string PPP = "." + P + P + P;

// A new processor on each call keeps the voice values at those of creation, which P, N, D and R
// spell out. Dictionary entries keep their order, since the result depends on it.
std::vector<std::string> Format(const std::string& utf8, const std::vector<std::string>& dictionary = {}) {
  TTextProcessor processor;
  std::vector<std::string> dic;
  for (const std::string& e : dictionary) dic.push_back(W(e));
  std::vector<std::string> out;
  for (const std::string& item : processor.FormatParagraphs(W(utf8), dic)) out.push_back(U(item));
  return out;
}

}  // namespace

TEST(VoiceTags, FourEntriesFromTheTextProcessorValues) {
  TTextProcessor processor;
  EXPECT_EQ(processor.MakeVoiceTags(), (std::vector<std::string>{P, N, D, R}));
  // One value is changed in each of the four entries, so a value that lands in the wrong tag shows
  // up. The second call must pick up the new fields without any other step, and negative numbers
  // keep their sign.
  processor.Pause = 1500;
  processor.PitchRead = -5;
  processor.GainDial = 70;
  processor.SpeedNote = -10;
  std::vector<std::string> tags = processor.MakeVoiceTags();
  EXPECT_EQ(tags[0], " <SILENCE MSEC = \"1500\"/> ");
  EXPECT_EQ(tags[1], " <PITCH ABSMIDDLE = \"-5\"/>  <VOLUME LEVEL = \"0\"/>  <RATE ABSSPEED = \"130\"/> ");
  EXPECT_EQ(tags[2], " <PITCH ABSMIDDLE = \"130\"/>  <VOLUME LEVEL = \"70\"/>  <RATE ABSSPEED = \"140\"/> ");
  EXPECT_EQ(tags[3], " <PITCH ABSMIDDLE = \"80\"/>  <VOLUME LEVEL = \"0\"/>  <RATE ABSSPEED = \"-10\"/> ");
}

// Item 0 holds what comes before the first paragraph start and exists even for empty text, as P +
// N + " ". So the first real paragraph is item 1, while a block such as "аб кот", which opens with
// a small letter, stays whole in item 0.
TEST(FormatParagraphs, SmallBlocksGiveExactlyTheseFragments) {
  struct Case {
    const char* name;
    std::string text;
    // Entries run in order over the whole text. "аб кот" becomes "абаб кот", then "абаб кит", then
    // "абаб кат". With "аа=аааа" listed three times only the first one acts, otherwise "аааа"
    // would have grown to eight letters.
    std::vector<std::string> dictionary;
    // In dialogue each " - " switches the voice: "- Кто там? - спросил он. - Я." opens with D,
    // goes to R at "спросил" and returns to D at "Я". The blanks around the tags are part of the
    // expected text.
    std::vector<std::string> expected;
  };
  // An empty line becomes PPP only at the end of a paragraph. In item 0, or where a small letter
  // carries the paragraph on, the "<great pause />" mark stays in the text.
  const Case cases[] = {
      {"empty text", "", {}, {P + N + " "}},
      {"block opening with a paragraph", "Текст.", {}, {P + N + " ", P + N + "Текст."}},
      {"text before the first paragraph start",
       "и дальше.\r\n Новый абзац.\r\n",
       {},
       {P + N + " и дальше. ", P + N + "Новый абзац. "}},
      {"dictionary: short key, no '=', key inside words, case kept",
       "Котёл и котёл.",
       {"к=x", "котёл", "кот=кит"},
       {P + N + " ", P + N + "Котёл и китёл."}},
      {"dictionary: later entries see earlier output, no search in inserted text",
       "аб кот",
       {"аб=абаб", "кот=кит", "кит=кат"},
       {P + N + " абаб кат"}},
      {"dictionary: a text that came before is not applied again",
       "аа кот",
       {"аа=аааа", "кот=кит", "аа=аааа", "кот=кат", "аа=аааа"},
       {P + N + " аааа кит"}},
      {"dictionary: '*' and '+' are plain characters",
       "мо+локо и молоко.",
       {"мо+локо=мол>око", "ко*=X"},
       {P + N + " мол>око и молоко."}},
      {"dictionary: brackets are plain characters too",
       "а [кот] (к+т)*",
       {"[кот]=кит", "(к+т)*=икс"},
       {P + N + " а кит икс"}},
      {"comma and brackets",
       "Раз, два (три) четыре; пять.",
       {},
       {P + N + " ", P + N + "Раз , два , три , четыре , пять."}},
      {"no-break space, quotes and underscores",
       "Он\xC2\xA0сказал \"да\"_.\r\n_____\r\n",
       {},
       {P + N + " ", P + N + "Он сказал да ." + PPP + " "}},
      {"dialogue with a remark",
       "- Кто там? - спросил он. - Я.",
       {},
       {P + N + " ", P + D + "  Кто там?   " + R + " спросил он.   " + D + " Я. "}},
      {"dialogue without a remark", "- Нет.", {}, {P + N + " ", P + D + "  Нет. "}},
      {"remark after a comma, then a colon",
       "- Нет, - сказал он: - иди.",
       {},
       {P + N + " ", P + D + "  Нет ,   " + R + " сказал он:   " + D + " иди. "}},
      {"an empty line after a paragraph",
       "Первый абзац.\r\n\r\n Второй абзац.\r\n",
       {},
       {P + N + " ", P + N + "Первый абзац." + PPP + " ", P + N + "Второй абзац. "}},
      {"an empty line after a paragraph without closing punctuation",
       "Первый абзац\r\n\r\n Второй.",
       {},
       {P + N + " ", P + N + "Первый абзац" + PPP + " ", P + N + "Второй."}},
      {"heading in capitals",
       "ГЛАВА ПЕРВАЯ\r\n Текст.",
       {},
       {P + N + " ", P + N + " глава первая ", P + N + "Текст."}},
      {"capitals: one- and two-letter words, numbers, runs of punctuation",
       "И ОН В 1812 ... ЁЖ ОН",
       {},
       {P + N + " ", P + N + "И он В 1812 ... ёж ОН"}},
      {"a wrapped line that begins with a small letter joins its paragraph",
       "Он шёл\r\n и пел.\r\n Потом\r\n\tспал.",
       {},
       {P + N + " ", P + N + "Он шёл и пел. ", P + N + "Потом спал."}},
      {"item 0 keeps its great-pause mark",
       "\r\n\r\n Начало.",
       {},
       {P + N + " <great pause /> ", P + N + "Начало."}},
      {"a paragraph that passes the end test keeps its mark",
       "Да.\r\n\r\nи нет.",
       {},
       {P + N + " ", P + N + "Да.<great pause /> и нет."}},
      {"digits and Latin capitals open paragraphs, lone CR and LF become blanks",
       "1 раз\r\n Bob\nи\rя",
       {},
       {P + N + " ", P + N + "1 раз ", P + N + "Bob и я"}},
      {"a quotation mark does not open a paragraph",
       "Раз.\r\n «Два».",
       {},
       {P + N + " ", P + N + "Раз. «Два»."}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Format(c.text, c.dictionary), c.expected) << c.name;
  }
}

// Entries that feed each other would double the block with every entry:
// the formatter stops with a message that names the entry instead of
// building the text.
TEST(FormatParagraphs, EntriesThatFeedEachOtherCannotGrowTheBlockWithoutBound) {
  // Entry i has a key of i + 2 letters and a text twice as long. A run of "аа" grows to 4, 7, 11
  // and then 21 letters, so the next longer key always finds a match. The keys must differ,
  // because a repeated entry is not applied again.
  std::vector<std::string> dictionary;
  std::string key = "аа";
  for (int i = 0; i < 64; ++i) {
    dictionary.push_back(key + "=" + key + key);
    key += "а";
  }
  std::string text;
  for (int i = 0; i < 500; ++i) text += "аа ";
  try {
    // The result is dropped, since only the exception counts. An exception of another type passes
    // the handler and fails the test.
    Format(text, dictionary);
    FAIL() << "no error";
  } catch (const EDictionaryGrowth& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("pronunciation dictionary"), std::string::npos) << message;
    // Every key of four or more letters ends in "аааа" before its "=", so this holds for the third
    // entry and all later ones. The test does not fix at which entry the formatter gives up.
    EXPECT_NE(message.find(W("аааа=")), std::string::npos) << message;  // the entry
  }
  // The same entries on a text they do not feed leave it as it is.
  EXPECT_EQ(Format("кот.", dictionary), std::vector<std::string>{P + N + " кот."});
}

TEST(FormatParagraphs, MarkupInAPronunciationReachesTheVoiceUnchanged) {
  std::vector<std::string> out = Format("Ура & <тест>.", {"Ура=<emph>ура</emph>"});
  // The single item shows that the dictionary runs before paragraphs are looked for: the block
  // then opens with "<" instead of the capital "У", so no paragraph starts and all text stays in
  // item 0. The "&" and "<тест>" of the block itself are not escaped either.
  EXPECT_EQ(out, (std::vector<std::string>{P + N + " <emph>ура</emph> & <тест>."}));
}

TEST(FormatBlockText, JoinsTheParagraphsWithNothingBetween) {
  TTextProcessor processor;
  const std::string text = W("- Да, - сказал он.\r\n\r\n Ушёл.\r\n");
  std::string joined;
  for (const std::string& p : processor.FormatParagraphs(text, {})) joined += p;
  // The expected value comes from FormatParagraphs itself, so this checks the joining alone; the
  // content of the fragments is held by the cases above.
  EXPECT_EQ(processor.FormatBlockText(text, {}), joined);
  EXPECT_EQ(processor.FormatBlockText("", {}), P + N + " ");
}

namespace {

// A corpus book laid out as the converter gives it: code page 1251, dashes
// and quotation marks narrowed, every paragraph opened by an indent and
// wrapped at 55 columns, lines ended by CR LF.
std::string ConverterLayout(const std::vector<std::string>& utf8Lines) {
  std::string out;
  for (std::string line : utf8Lines) {
    // Dashes and the ellipsis are replaced while the line is still UTF-8, where each takes three
    // bytes. Searching from the start again ends, because the replacement contains no such
    // character.
    for (const char* dash : {"\xE2\x80\x93", "\xE2\x80\x94"}) {  // – —
      for (std::size_t at = line.find(dash); at != std::string::npos; at = line.find(dash))
        line.replace(at, 3, "-");
    }
    for (std::size_t at = line.find("\xE2\x80\xA6"); at != std::string::npos; at = line.find("\xE2\x80\xA6"))
      line.replace(at, 3, "...");
    // From here one byte is one letter, so size() below counts columns.
    std::string text = W(line);
    for (char& c : text)
      if (c == '\xAB' || c == '\xBB') c = '"';
    if (text.empty()) {
      out += "\r\n";
      continue;
    }
    std::string current = "   ";
    std::istringstream words(text);
    std::string word;
    bool first = true;
    while (words >> word) {
      // A line of 50 characters takes a word of 4 (50 + 1 + 4 = 55) but not one of 5. The test of
      // first lets a word longer than the limit stand on its own line instead of producing an
      // empty one.
      if (!first && current.size() + 1 + word.size() > 55) {
        out += current + "\r\n";
        current.clear();
        first = true;
      }
      // The first word of a line gets no blank: current is then either the bare indent or, after a
      // wrap, empty.
      if (!first || (current.size() > 0 && current != "   ")) current += ' ';
      current += word;
      first = false;
    }
    out += current + "\r\n";
  }
  return out;
}

// The words of a text (runs of letters and digits), in small letters, with
// all markup left out.
std::vector<std::string> Words(const std::string& text) {
  // A tag becomes a blank, not nothing, so that the words on both sides of it do not run together.
  std::string plain = ReplaceByRegExpr("<[^>]*>", text, " ", false);
  std::vector<std::string> pieces;
  // Ё and ё (A8, B8) lie outside the range C0 to FF and are listed by themselves. The stress mark
  // ">" separates, so "Насте>нька" counts as the two words "насте" and "нька".
  SplitByRegExpr("[^0-9A-Za-z\xC0-\xDF\xE0-\xFF\xA8\xB8]+", plain, pieces, false);
  std::vector<std::string> words;
  for (const std::string& p : pieces)
    if (!p.empty()) words.push_back(Cp1251LowerCase(p));
  return words;
}

// The result starts with fromLine itself and counts empty lines too. A missing file or line gives
// an empty vector, so callers must check the size.
std::vector<std::string> ReadCorpusLines(const std::string& name, const std::string& fromLine, int count) {
  std::ifstream in(std::string(TEST_CORPUS_DIR) + "/" + name);
  std::vector<std::string> lines;
  std::string line;
  bool on = false;
  while (std::getline(in, line) && static_cast<int>(lines.size()) < count) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!on && line == fromLine) on = true;
    if (on) lines.push_back(line);
  }
  return lines;
}

}  // namespace

TEST(FormatParagraphs, ACorpusBlockGetsNarrationDialogueAndRemarkVoices) {
  std::vector<std::string> lines = ReadCorpusLines("dostoevsky_belye_nochi.txt", "Ночь вторая", 12);
  ASSERT_EQ(lines.size(), 12u) << "corpus book not found or changed";
  const std::string block = ConverterLayout(lines);
  TTextProcessor processor;
  // Both counts are 12 for different reasons: the empty line after the heading yields no fragment,
  // only the heading's PPP, while item 0 adds one.
  const std::vector<std::string> paragraphs = processor.FormatParagraphs(block, {});

  // Item 0, then one fragment per paragraph of the book.
  ASSERT_EQ(paragraphs.size(), 12u);
  auto utf8 = [&](std::size_t i) { return U(paragraphs[i]); };
  EXPECT_EQ(utf8(1), P + N + " Ночь вторая" + PPP + " ");
  // "– Ну, вот и дожили! – сказала она мне, смеясь и пожимая мне обе руки."
  EXPECT_EQ(utf8(2),
            P + D + "  Ну , вот и дожили!   " + R + " сказала она мне , смеясь и пожимая мне обе руки.  ");
  // A reply without a remark is one dialogue part.
  EXPECT_EQ(utf8(3).rfind(P + D + "  Я здесь уже два часа , ", 0), 0u) << utf8(3);
  EXPECT_EQ(utf8(3).find(R), std::string::npos);
  // "– Историю! – закричал я, испугавшись, – историю! Но кто ..."
  EXPECT_EQ(utf8(9).rfind(P + D + "  Историю!   " + R + " закричал я , испугавшись ,   " + D +
                              " историю! Но кто вам сказал , ",
                          0),
            0u)
      << utf8(9);
  for (const std::string& p : paragraphs) {
    EXPECT_EQ(p.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(p.rfind(P, 0), 0u);
  }

  // No word is lost or changed, only lowered.
  std::string all;
  for (const std::string& p : paragraphs) all += p;
  // Words lowers both sides, so capitals lowered by the formatter do not count as a difference,
  // but a lost, added or moved word does.
  std::vector<std::string> in = Words(block), out = Words(all);
  EXPECT_EQ(out, in);
}

// What the voice layer reads from each fragment is every word of the block,
// and it speaks every fragment into the block's WAV file without an error.
TEST(FormatParagraphs, TheVoiceSpeaksEveryFragmentOfACorpusBlockWithEveryWord) {
  // The first block of the book's second night, cut as the text processor
  // cuts a loaded book.
  std::vector<std::string> lines = ReadCorpusLines("dostoevsky_belye_nochi.txt", "Ночь вторая", 300);
  ASSERT_EQ(lines.size(), 300u);
  TTextProcessor processor;
  std::istringstream layout(ConverterLayout(lines));
  for (std::string line; std::getline(layout, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    processor.Lines.push_back(line);
  }
  processor.SplitIntoBlocks(false, false, "", "");
  ASSERT_GT(processor.Blocks.size(), 1u);
  const std::string block = processor.GetBlock(1);
  // A short block would make the check on the length of the speech at the end meaningless.
  ASSERT_GT(block.size(), 30000u);

  const std::vector<std::string> dictionary{W("Настенька=Насте>нька"), W("ОН=он")};
  const std::vector<std::string> paragraphs = processor.FormatParagraphs(block, dictionary);
  std::vector<std::string> read;
  for (const std::string& p : paragraphs) {
    for (const sapi::SpeechEvent& e : sapi::ReadSapiXml(Cp1251ToUtf16(TSpeech::Envelope(p)))) {
      // Events of other kinds carry no words to compare.
      if (e.Kind != sapi::SpeechEventKind::Text) continue;
      for (std::string& w : Words(Utf16ToCp1251(e.Text))) read.push_back(std::move(w));
    }
  }
  // The stress entry is applied by hand, stepping past each inserted text. "ОН=он" needs no such
  // step, because Words lowers both sides anyway.
  std::string expectedText = block;
  const std::string name = W("Настенька"), spoken = W("Насте>нька");
  for (std::size_t at = expectedText.find(name); at != std::string::npos;
       at = expectedText.find(name, at + spoken.size()))
    expectedText.replace(at, name.size(), spoken);
  EXPECT_EQ(read, Words(expectedText));

  // The process id keeps test runs at the same time from writing to one file.
  const std::filesystem::path wav =
      std::filesystem::temp_directory_path() / ("tovik_markup_" + std::to_string(::getpid()) + ".wav");
  TSpeech speech;
  ASSERT_GT(speech.VoiceCount, 0);
  speech.SelectVoice(0);
  speech.OpenWaveFile(wav.string());
  for (const std::string& p : paragraphs) EXPECT_NO_THROW(speech.Speak(p)) << U(p);
  speech.CloseWaveFile();
  // The size is read only after CloseWaveFile, and the file is removed before the check so that a
  // failure leaves nothing behind. The limit is 2 * 22050 * 180 = 7,938,000 bytes, three minutes,
  // plus 44.
  const auto bytes = std::filesystem::file_size(wav);
  std::filesystem::remove(wav);
  // Minutes of speech, 16-bit mono at 22050 Hz.
  EXPECT_GT(bytes, 44u + 2u * 22050u * 180u);
}
