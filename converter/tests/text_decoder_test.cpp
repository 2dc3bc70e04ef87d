// Unicode input: which inputs are taken for UTF-8 or UTF-16, what the decoder
// makes of valid, broken and out-of-range text, and end to end that a book in
// UTF-8 or UTF-16 comes out exactly as the same book in Windows-1251.
#include "input/text_decoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "input/byte_input.h"
#include "input/codepage.h"
#include "test_support.h"

namespace muldo {
namespace {

namespace fs = std::filesystem;

using testsupport::ConvertText;
using testsupport::ReadFile;
using testsupport::RunMuldo;
using testsupport::RunResult;
using testsupport::ScopedTempDir;
using testsupport::Utf8ToUtf16;

const std::string kBom8 = "\xEF\xBB\xBF";

struct Decoded {
  TextEncoding encoding = ENC_CODEPAGE;
  std::u16string units;  // all units up to the end (for Unicode input only)
  int firstByte = -2;    // the byte the input stands at after a code-page verdict
};

Decoded Decode(const ScopedTempDir& dir, const std::string& bytes) {
  Decoded d;
  EXPECT_TRUE(OpenInput(dir.File("input", bytes)));
  d.encoding = StartInputDecoding(CP_AUTO);
  if (d.encoding == ENC_CODEPAGE) {
    d.firstByte = ReadByte();
  } else {
    for (int u = ReadUnit(); u >= 0; u = ReadUnit()) d.units += static_cast<char16_t>(u);
    EXPECT_EQ(ReadUnit(), -1);  // the end stays the end
  }
  StartDecoding(ENC_CODEPAGE);
  CloseInput();
  return d;
}

std::string Utf16Le(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

std::string Utf16Be(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    out += static_cast<char>(c >> 8);
    out += static_cast<char>(c & 0xFF);
  }
  return out;
}

TEST(TextDecoderTest, DetectionKeepsEveryCodePageInputForTheCodePageDetection) {
  const ScopedTempDir dir("muldo_text_decoder");
  const std::string russian = "Николай Васильевич Гоголь. Нос. Марта 25 числа случилось в Петербурге.\n";
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"ASCII", "plain ASCII text\r\nline two\n"},
      {"cp1251", ConvertText(russian, "CP1251", "UTF-8")},
      {"cp866", ConvertText(russian, "CP866", "UTF-8")},
      {"koi8-r", ConvertText(russian, "KOI8-R", "UTF-8")},
      {"mac", ConvertText(russian, "MACCYRILLIC", "UTF-8")},
      {"iso", ConvertText(russian, "ISO-8859-5", "UTF-8")},
      {"lone lead byte at the end", "abc\xD0"},
      {"UTF-8 text that turns invalid", "Нос " + ConvertText("Нос", "CP1251", "UTF-8")},
      {"overlong form", "a\xC0\xAF"},
      {"UTF-8 surrogate", "a\xED\xA0\x80"},
      {"beyond U+10FFFF", "a\xF4\x90\x80\x80"},
      // Short Russian texts in a code page that are valid UTF-8 of other scripts.
      {"cp866 valid as Mongolian and Samaritan", ConvertText("сад рад сад рад", "CP866", "UTF-8")},
      {"cp866 valid as Braille", ConvertText("тал", "CP866", "UTF-8")},
      {"cp866 valid as CJK", ConvertText("шаг уха фаг", "CP866", "UTF-8")},
      {"C1 controls", "a\xC2\x85\xC2\x90"},
  };
  for (const auto& [name, bytes] : cases) {
    ASSERT_TRUE(std::string(name) == "empty" || !bytes.empty()) << name;
    const Decoded d = Decode(dir, bytes);
    EXPECT_EQ(d.encoding, ENC_CODEPAGE) << name;
    // Rewound for DetectCodePage: the first byte is read again.
    EXPECT_EQ(d.firstByte, bytes.empty() ? -1 : static_cast<unsigned char>(bytes[0])) << name;
  }
}

TEST(TextDecoderTest, DecodesUnicodeInput) {
  const ScopedTempDir dir("muldo_text_decoder");
  const char16_t R = 0xFFFD;
  const struct {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
    std::u16string units;
  } cases[] = {
      {"UTF-8 without a mark", "Нос\r\nё", ENC_UTF8, u"Нос\r\nё"},
      {"UTF-8 mark dropped", kBom8 + "ab", ENC_UTF8, u"ab"},
      // A few characters of other scripts among Russian letters leave the text UTF-8.
      {"UTF-8 with a CJK word", "Нос (鼻) нос", ENC_UTF8, u"Нос (鼻) нос"},
      {"UTF-8 mark, nothing else", kBom8, ENC_UTF8, u""},
      {"UTF-8 mark before a second one", kBom8 + kBom8 + "a", ENC_UTF8, u"\uFEFFa"},
      {"UTF-16 LE", "\xFF\xFE" + Utf16Le(u"Нос\n№"), ENC_UTF16LE, u"Нос\n№"},
      {"UTF-16 BE", "\xFE\xFF" + Utf16Be(u"Нос\n№"), ENC_UTF16BE, u"Нос\n№"},
      // Every broken part is one U+FFFD; the byte that breaks a sequence
      // starts the next character.
      {"stray continuation",
       kBom8 + "a\x80"
               "b",
       ENC_UTF8,
       {u'a', R, u'b'}},
      {"lead before ASCII",
       kBom8 + "\xC3"
               "c",
       ENC_UTF8,
       {R, u'c'}},
      {"lead before a lead", kBom8 + "\xD0\xD0\x9D", ENC_UTF8, {R, u'Н'}},
      {"overlong",
       kBom8 + "\xE0\x80"
               "d",
       ENC_UTF8,
       {R, R, u'd'}},
      {"surrogate in UTF-8", kBom8 + "\xED\xA0\x80", ENC_UTF8, {R, R, R}},
      {"no lead at all", kBom8 + "\xF5\xFF", ENC_UTF8, {R, R}},
      {"cut short by the end", kBom8 + "a\xE2\x82", ENC_UTF8, {u'a', R}},
      // Beyond the Basic Multilingual Plane: one U+FFFD per character.
      {"astral in UTF-8",
       "a\xF0\x9F\x98\x80"
       "b",
       ENC_UTF8,
       {u'a', R, u'b'}},
      {"astral in UTF-16", "\xFF\xFE" + Utf16Le(u"a\U0001F600b"), ENC_UTF16LE, {u'a', R, u'b'}},
      {"lone high surrogate", "\xFF\xFE" + Utf16Le({u'a', 0xD83D, u'b'}), ENC_UTF16LE, {u'a', R, u'b'}},
      {"high surrogate at the end", "\xFE\xFF" + Utf16Be({u'a', 0xD83D}), ENC_UTF16BE, {u'a', R}},
      {"two high surrogates", "\xFF\xFE" + Utf16Le({0xD83D, 0xD83D, 0xDE00}), ENC_UTF16LE, {R, R}},
      {"lone low surrogate", "\xFE\xFF" + Utf16Be({0xDE00, u'b'}), ENC_UTF16BE, {R, u'b'}},
      {"odd last byte", "\xFF\xFE" + Utf16Le(u"ab") + "c", ENC_UTF16LE, {u'a', u'b', R}},
      // The in-text mark range stays text.
      {"marks in UTF-8",
       kBom8 + "\xE8\x80\x80\xE8\x80\x91\xE8\xBF\xBF\xE9\x80\x80\xE7\xBF\xBF",
       ENC_UTF8,
       {R, R, R, 0x9000, 0x7FFF}},
      {"marks in UTF-16",
       "\xFF\xFE" + Utf16Le({0x8000, 0x8010, 0x8011, 0x8FFF, 0x9000}),
       ENC_UTF16LE,
       {R, R, R, R, 0x9000}},
  };
  for (const auto& c : cases) {
    const Decoded d = Decode(dir, c.bytes);
    EXPECT_EQ(d.encoding, c.encoding) << c.name;
    EXPECT_EQ(d.units, c.units) << c.name;
  }
}

TEST(TextDecoderTest, OnlyTheSampleDecidesAndNothingAfterItIsLost) {
  const ScopedTempDir dir("muldo_text_decoder");
  // A character cut by the end of the sample still counts as valid.
  std::string cut(kUtf8SampleSize - 1, 'a');
  cut += "я";
  Decoded d = Decode(dir, cut);
  EXPECT_EQ(d.encoding, ENC_UTF8);
  EXPECT_EQ(d.units, Utf8ToUtf16(cut));

  // Valid UTF-8 for the whole sample, then Windows-1251: each byte that does
  // not decode is one U+FFFD, everything else comes through.
  std::string start = "Нос\n";
  start += std::string(kUtf8SampleSize, 'b');
  d = Decode(dir, start + ConvertText("Нос x", "CP1251", "UTF-8") + "\n");
  EXPECT_EQ(d.encoding, ENC_UTF8);
  EXPECT_EQ(d.units, Utf8ToUtf16(start) + u"\uFFFD\uFFFD\uFFFD x\n");

  // Invalid inside the sample: the code pages decide.
  d = Decode(dir, "Нос\n" + std::string(1000, 'b') + ConvertText("Нос", "CP1251", "UTF-8"));
  EXPECT_EQ(d.encoding, ENC_CODEPAGE);

  // A code page given by option: no look at the bytes.
  ASSERT_TRUE(OpenInput(dir.File("input", kBom8 + "Нос")));
  EXPECT_EQ(StartInputDecoding(WIN), ENC_CODEPAGE);
  EXPECT_EQ(ReadByte(), 0xEF);
  CloseInput();
}

TEST(TextDecoderTest, ByteWiseReadingOfUtf16GivesUtf8AndHonoursPushBack) {
  const ScopedTempDir dir("muldo_text_decoder");
  ASSERT_TRUE(OpenInput(dir.File("input", "\xFE\xFF" + Utf16Be(u"<Нё>\u20AC"))));
  StartDecoding(DetectUnicodeInput());
  ASSERT_EQ(InputEncoding, ENC_UTF16BE);
  EXPECT_EQ(ReadInputByte(), '<');
  const int lead = ReadInputByte();
  EXPECT_EQ(lead, 0xD0);
  EXPECT_EQ(ReadUtf8Rest(lead), u'Н');
  // Read ahead and put back: the same bytes come again, in order.
  const int b1 = ReadInputByte();
  const int b2 = ReadInputByte();
  UngetByte(b2);
  UngetByte(b1);
  EXPECT_EQ(ReadUtf8Rest(ReadInputByte()), u'ё');
  EXPECT_EQ(ReadInputByte(), '>');
  EXPECT_EQ(ReadUtf8Rest(ReadInputByte()), u'\u20AC');
  EXPECT_EQ(ReadInputByte(), -1);
  StartDecoding(ENC_CODEPAGE);
  CloseInput();
}

// ---- end to end ----

// Muldo's two calls: its defaults (the file is converted in place) and Tovik's.
const std::vector<std::vector<std::string>> kCalls = {{}, {"-oWr55wCzbzgzi"}};

struct Output {
  std::string console;  // standard output, the code-page tag made "<W>."
  std::string file;     // the converted file (name.txt, in place) or empty
  int exitCode = -1;
};

// Converts bytes written as name in dir with the given options.
Output Convert(const ScopedTempDir& dir, const std::string& name, const std::string& bytes,
               const std::vector<std::string>& options, const std::string& expectedTag) {
  const std::string path = dir.File(name, bytes);
  fs::remove(path + ".bak");
  std::vector<std::string> args = options;
  args.push_back(name);
  testsupport::RunOptions run;
  run.cwd = dir.path().string();
  const RunResult r = RunMuldo(args, run);
  Output out;
  out.exitCode = r.exitCode;
  out.console = r.out;
  const std::size_t tag = out.console.find(expectedTag);
  EXPECT_NE(tag, std::string::npos) << name << ": no tag " << expectedTag;
  if (tag != std::string::npos) out.console.replace(tag, expectedTag.size(), "<W>.");
  // Without option o the result replaces the input file.
  bool inPlace = true;
  for (const std::string& o : options) inPlace = inPlace && o.rfind("-o", 0) != 0;
  if (inPlace) {
    const fs::path result = fs::path(path).replace_extension(".txt");
    out.file = ReadFile(result);
    EXPECT_FALSE(out.file.empty()) << name;
    if (result != fs::path(path)) fs::remove(result);
  }
  return out;
}

// The corpus book in Windows-1251: the few characters that code page lacks
// written as muldo makes them of the Unicode original (accented Latin letters
// as the plain letter, the combining acute as an apostrophe).
std::string ToCp1251(std::string utf8) {
  const std::pair<const char*, const char*> folds[] = {{"è", "e"}, {"é", "e"}, {"ê", "e"},
                                                       {"á", "a"}, {"ó", "o"}, {"\xCC\x81", "'"}};
  for (const auto& [from, to] : folds) {
    for (std::size_t at = utf8.find(from); at != std::string::npos; at = utf8.find(from, at)) {
      utf8.replace(at, std::string(from).size(), to);
    }
  }
  return ConvertText(utf8, "CP1251", "UTF-8");
}

void ExpectSameAsCp1251(const ScopedTempDir& dir, const std::string& name, const std::string& utf8,
                        const std::vector<std::string>& extraOptions = {}) {
  const std::string cp1251 = ToCp1251(utf8);
  ASSERT_FALSE(cp1251.empty()) << name << " holds a character without a Windows-1251 form";
  const std::u16string text = Utf8ToUtf16(utf8);
  const std::pair<const char*, std::string> variants[] = {
      {"UTF-8", utf8},
      {"UTF-8 with a mark", kBom8 + utf8},
      {"UTF-16 LE", "\xFF\xFE" + Utf16Le(text)},
      {"UTF-16 BE", "\xFE\xFF" + Utf16Be(text)},
  };
  for (std::vector<std::string> options : kCalls) {
    options.insert(options.end(), extraOptions.begin(), extraOptions.end());
    std::string call;
    for (const std::string& o : options) call += o + " ";
    const Output expected = Convert(dir, name, cp1251, options, "<W>.");
    ASSERT_EQ(expected.exitCode, 0) << name;
    for (const auto& [encoding, bytes] : variants) {
      const Output got = Convert(dir, name, bytes, options, "<U>.");
      EXPECT_EQ(got.exitCode, 0) << name << " " << encoding << " " << call;
      EXPECT_TRUE(got.console == expected.console) << name << " " << encoding << " " << call;
      EXPECT_TRUE(got.file == expected.file) << name << " " << encoding << " " << call;
    }
  }
}

TEST(TextDecoderEndToEnd, EveryCorpusBookInUnicodeComesOutAsInWindows1251) {
  const ScopedTempDir dir("muldo_text_decoder_books");
  int books = 0;
  for (const auto& entry : fs::directory_iterator(TEST_CORPUS_DIR)) {
    if (entry.path().extension() != ".txt") continue;
    ++books;
    ExpectSameAsCp1251(dir, "book.txt", ReadFile(entry.path()));
  }
  EXPECT_GT(books, 0);
}

TEST(TextDecoderEndToEnd, AShortCp866TextThatIsValidUtf8StaysRussian) {
  const ScopedTempDir dir("muldo_text_decoder_cp866");
  const std::string path = dir.File("short.text", ConvertText("сад рад сад рад\n", "CP866", "UTF-8"));
  const RunResult r = RunMuldo({"-ZN", "-oWwC", path});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find(ConvertText("сад рад сад рад", "CP1251", "UTF-8")), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('#'), std::string::npos) << r.out;
}

// Valid UTF-8 with some dozens of multi-byte characters is UTF-8 whatever
// its script; with fewer, characters of scripts no Russian book is written
// in leave the text to the code-page detection, since a short cp866 text
// can decode as them.
TEST(TextDecoderTest, ValidUtf8OfSomeLengthIsUtf8WhateverItsScript) {
  const ScopedTempDir dir("muldo_text_decoder_scripts");
  // A text of n CJK ideographs between ASCII.
  const auto cjk = [](int n) {
    std::string out = "{\"name\": \"";
    for (int i = 0; i < n; ++i) out += i % 2 ? "\xE5\x90\x8D" : "\xE5\xAD\x97";  // 名 字
    return out + "\"}\n";
  };
  std::string cp866Long;
  for (int i = 0; i < 8; ++i) cp866Long += "сад рад сад рад ";
  std::string thaiAndKorean;
  for (int i = 0; i < 15; ++i) thaiAndKorean += "\xED\x95\x9C\xE0\xB8\x81";  // 한 ก
  const struct {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
  } cases[] = {
      {"JSON in Chinese", cjk(200), ENC_UTF8},
      {"32 ideographs", cjk(32), ENC_UTF8},
      {"31 ideographs", cjk(31), ENC_CODEPAGE},
      {"Japanese, Korean and Thai", "\xE3\x81\x82\xE3\x81\x84 " + std::string(20, 'x') + thaiAndKorean,
       ENC_UTF8},
      {"short cp866 text", ConvertText("сад рад сад рад", "CP866", "UTF-8"), ENC_CODEPAGE},
      {"cp866 valid as CJK", ConvertText("шаг уха фаг", "CP866", "UTF-8"), ENC_CODEPAGE},
      // A file made of nothing but such words is valid UTF-8 throughout.
      {"long cp866 repetition", ConvertText(cp866Long, "CP866", "UTF-8"), ENC_UTF8},
      {"long cp866 prose", ConvertText(ReadFile(TEST_CORPUS_DIR "/gogol_nos.txt"), "CP866", "UTF-8"),
       ENC_CODEPAGE},
      {"invalid after many ideographs", cjk(100) + "\xE5\x41", ENC_CODEPAGE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(dir, c.bytes).encoding, c.encoding) << c.name;
  }
}

// A Chinese text in UTF-8 was read as ISO 8859-5 and written as Cyrillic
// letters; its ideographs have no cp866 form and come out as "#".
TEST(TextDecoderEndToEnd, ChineseTextInUtf8IsReadAsUnicode) {
  const ScopedTempDir dir("muldo_text_decoder_chinese");
  std::string json = "{\"title\": \"";
  for (int i = 0; i < 40; ++i) json += "\xE4\xB8\xAD";  // 中
  json += "\"}\n";
  const Output out = Convert(dir, "data.txt", json, {"-oWwC"}, "<U>.");
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_NE(out.console.find("{\"title\": \"" + std::string(40, '#') + "\"}"), std::string::npos)
      << out.console;
}

TEST(TextDecoderEndToEnd, HtmlPageInUtf8ComesOutAsInWindows1251) {
  const ScopedTempDir dir("muldo_text_decoder_html");
  std::string page =
      ConvertText(ReadFile(TEST_SOURCE_DIR "/converter/tests/fixtures/html/nos_1251.htm"), "UTF-8", "CP1251");
  ASSERT_FALSE(page.empty());
  const std::size_t head = page.find("<head>");
  ASSERT_NE(head, std::string::npos);
  page.insert(head + 6, "<meta charset=\"utf-8\">");
  // The format is found from the page itself in every form, UTF-16 included.
  ExpectSameAsCp1251(dir, "page.htm", page, {});
}

TEST(TextDecoderEndToEnd, UnicodeOnlyCharactersBecomeHashesAndMarkCodesStayText) {
  const ScopedTempDir dir("muldo_text_decoder_marks");
  // U+8010 and U+8011 are the codes of a rule and a footnote reference inside
  // the converter; in a book they are CJK ideographs (no cp866 form: "#").
  const std::string book = "Нос \xE8\x80\x90 и \xE8\x80\x91, смайлик \xF0\x9F\x98\x80, битый \xC3 байт.\n";
  const Output out = Convert(dir, "book.txt", kBom8 + book, {"-oWr55wCzbzgzi"}, "<U>.");
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_NE(out.console.find(ConvertText("Нос # и #, смайлик #, битый # байт.", "CP1251", "UTF-8")),
            std::string::npos)
      << out.console;
}

}  // namespace
}  // namespace muldo
