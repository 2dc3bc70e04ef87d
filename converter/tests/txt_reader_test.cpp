// The TXT reader: the five code pages (given and detected), line ends, the
// code-page tag and the error message, and input that is not a book at all.
#include "readers/txt_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "input/codepage.h"
#include "console.h"
#include "options.h"
#include "test_support.h"

namespace muldo {
namespace {

namespace fs = std::filesystem;

using testsupport::ConvertText;
using testsupport::Utf16ToUtf8;
using testsupport::Utf8ToUtf16;
using testsupport::WriteFile;

// Russian prose of the corpus reduced to what all five code pages hold:
// Russian letters, ASCII and line ends.
std::string CorpusSample(size_t lines) {
  // The path comes from the TEST_CORPUS_DIR macro. If the file cannot be opened the loop never
  // runs and the sample is empty, which the size check in the code-page test catches.
  std::ifstream in(TEST_CORPUS_DIR "/gogol_nos.txt");
  std::u16string text;
  std::string line;
  for (size_t n = 0; n < lines && std::getline(in, line); ++n) text += Utf8ToUtf16(line) + u"\n";
  for (char16_t& c : text) {
    // Ё (U+0401) and ё (U+0451) lie outside the run А..я (U+0410 to U+044F), so they are tested on
    // their own.
    const bool russian = (c >= u'А' && c <= u'я') || c == u'ё' || c == u'Ё';
    if (!russian && c > 0x7E && c != u'\n') c = u' ';
    // Carriage returns must go as well: ReadTxt ends a line at each one, while the expected texts
    // are split at line feeds alone.
    if (c < 0x20 && c != u'\n') c = u' ';
  }
  return Utf16ToUtf8(text);
}

// The options and the line builder are globals that outlive a test, so SetUp puts both into a
// known state and TearDown sets the options back to their defaults. ReadTxt does not empty doc, so
// a test that reads several books assigns a fresh Document between them.
class TxtReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultOptions(ConvertOptions);
    ConvertOptions.quietMode = 0;
    SetConsoleCodeSet(kConsoleUtf8);
    ResetLineBuilderForFile();
    dir_ = testsupport::FreshTempDir("muldo_txt_reader");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    SetDefaultOptions(ConvertOptions);
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    WriteFile(p, bytes);
    return p.string();
  }

  // Reads path, returning what the reader printed.
  std::string Read(const std::string& path, int* result) {
    testing::internal::CaptureStdout();
    *result = ReadTxt(path, doc);
    // Must come before the capture ends, or text the console still holds would be absent from the
    // result.
    ConsoleFlush();
    return testing::internal::GetCapturedStdout();
  }

  std::vector<std::u16string> Texts() const {
    std::vector<std::u16string> out;
    for (const Abzac& a : doc.paragraphs) out.push_back(a.wideText);
    return out;
  }

  fs::path dir_;
  Document doc;
};

TEST_F(TxtReaderTest, ReadsEveryCodePageGivenOrDetected) {
  const std::string sample = CorpusSample(60);
  // What the line builder keeps of the sample: non-empty lines, trailing blanks trimmed.
  std::vector<std::u16string> expected;
  std::istringstream lines(sample);
  for (std::string l; std::getline(lines, l);) {
    std::u16string u = Utf8ToUtf16(l);
    while (!u.empty() && u.back() == u' ') u.pop_back();
    if (u.find_first_not_of(u' ') != std::u16string::npos) expected.push_back(u);
  }
  // Guards against an empty or tiny sample, with which the comparisons below would prove little.
  ASSERT_GT(expected.size(), 10u);

  struct Case {
    const char* iconvName;
    int cp;
    char letter;
  } cases[] = {{"CP1251", WIN, 'W'},
               {"CP866", DOS, 'D'},
               {"KOI8-R", KOI, 'K'},
               {"MAC-CYRILLIC", MAC, 'M'},
               {"ISO-8859-5", ISO, 'I'}};
  for (const Case& c : cases) {
    const std::string path =
        Write(std::string("sample_") + c.letter + ".txt", ConvertText(sample, c.iconvName, "UTF-8"));
    // Zero asks for detection. Both rounds must print the same tag, such as <K>. for KOI8-R, so a
    // wrong guess shows in the letter as well as in the texts.
    for (int given : {c.cp, 0}) {
      SCOPED_TRACE(std::string(c.iconvName) + (given ? " given" : " detected"));
      doc = Document{};
      ConvertOptions.inputCodePage = given;
      int result = 0;
      const std::string printed = Read(path, &result);
      EXPECT_EQ(result, 1);
      EXPECT_EQ(printed, std::string("<") + c.letter + ">.");
      EXPECT_EQ(Texts(), expected);
    }
  }
}

// In "a\n\rb" the LF ends a and the CR then ends an empty line, which b counts in emptyBefore.
// ReadTxt ends a line once more after the last byte; with nothing pending that adds no paragraph,
// so the first case gives three texts and the empty file none.
TEST_F(TxtReaderTest, EachLineEndMakesOneLine) {
  struct Case {
    std::string bytes;
    std::vector<std::u16string> texts;
    std::vector<int> emptyBefore;
  } cases[] = {
      {"a\r\nb\r\nc\r\n", {u"a", u"b", u"c"}, {0, 0, 0}},
      {"a\nb\rc", {u"a", u"b", u"c"}, {0, 0, 0}},
      {"a\n\rb", {u"a", u"b"}, {0, 1}},
      {"a\r\n\r\n\r\nb", {u"a", u"b"}, {0, 2}},
      {"last line without an end", {u"last line without an end"}, {0}},
      {"x\tyz", {u"x yz"}, {0}},
      {"", {}, {}},
  };
  ConvertOptions.inputCodePage = WIN;
  ConvertOptions.quietMode = 1;
  for (const Case& c : cases) {
    doc = Document{};
    // ReadTxt itself resets just two fields of Line, so the builder is cleared here to keep one
    // case from reaching into the next.
    ResetLineBuilderForFile();
    int result = 0;
    EXPECT_EQ(Read(Write("ends.txt", c.bytes), &result), "");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Texts(), c.texts);
    std::vector<int> empty;
    for (const Abzac& a : doc.paragraphs) empty.push_back(a.emptyBefore);
    EXPECT_EQ(empty, c.emptyBefore);
  }
}

TEST_F(TxtReaderTest, AFileThatCannotBeOpenedFailsWithTheMessageEvenWhenQuiet) {
  for (uint8_t quiet : {0, 1}) {
    ConvertOptions.quietMode = quiet;
    // Starts at 1, so the 0 expected below has to come from ReadTxt.
    int result = 1;
    EXPECT_EQ(Read((dir_ / "missing.txt").string(), &result), "\n     ОШИБКА: Файл не открывается !\n");
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(doc.paragraphs.empty());
  }
}

TEST_F(TxtReaderTest, BinaryAndHugeInputLosesNothing) {
  ConvertOptions.inputCodePage = WIN;
  ConvertOptions.quietMode = 1;

  // NUL bytes and control bytes: NUL becomes a blank, the rest is kept.
  std::string binary;
  // 37 is odd, so every run of 256 steps meets each byte value once, 16 times in all. The 32 CR
  // and LF bytes end lines and are not kept, hence a bound well below 4096.
  for (int i = 0; i < 4096; ++i) binary.push_back(char((i * 37) % 256));
  int result = 0;
  Read(Write("binary.bin", binary), &result);
  EXPECT_EQ(result, 1);
  size_t kept = 0;
  for (const Abzac& a : doc.paragraphs) kept += a.wideText.size();
  EXPECT_GT(kept, 3000u);

  // A megabyte on one line is cut into lines of the buffer's size, in order.
  doc = Document{};
  std::string line;
  for (int i = 0; i < (1 << 20); ++i) line.push_back(char(0xE0 + i % 32));  // а..я in cp1251
  Read(Write("long.txt", line), &result);
  EXPECT_EQ(result, 1);
  std::u16string joined;
  for (const Abzac& a : doc.paragraphs) {
    EXPECT_LE(a.wideText.size(), 32766u);
    joined += a.wideText;
  }
  ASSERT_EQ(joined.size(), line.size());
  // 4099 is 3 more than a multiple of 32, so each probe expects a letter three further on and all
  // 32 letters get tested.
  for (size_t i = 0; i < joined.size(); i += 4099) EXPECT_EQ(joined[i], char16_t(u'а' + i % 32));
}

}  // namespace
}  // namespace muldo
