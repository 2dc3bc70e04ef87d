/*
 * Checks that a file's format is decided by its leading bytes and not by its name. Most cases are
 * byte strings passed through Detect to DetectFormatOfBytes, with Padded bringing short samples to
 * a workable length. The later cases call DetectFormat on real paths, which adds the failures only
 * a file system can produce. Signatures, tag words and Word's XML markers are each paired with
 * near misses that must fall through to another format.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "input/format_detect.h"
#include "test_support.h"

using namespace muldo;
namespace fs = std::filesystem;

namespace {

int Detect(const std::string& bytes) {
  // The length is passed separately, so zero bytes inside a sample count as data.
  return DetectFormatOfBytes(reinterpret_cast<const unsigned char*>(bytes.data()),
                             static_cast<int>(bytes.size()));
}

// Fills with spaces up to 64 bytes, clear of the minimum length and of the unexamined last byte; a
// longer head is left uncut.
std::string Padded(std::string head, size_t size = 64) {
  head.resize(std::max(size, head.size()), ' ');
  return head;
}

}  // namespace

struct DetectCase {
  std::string bytes;
  int expected;
};

TEST(DetectFormat, SignaturesAndTagWords) {
  // Ten bytes are too few to judge and eleven are enough. Samples holding zero bytes give their
  // length explicitly, since building a string from a bare literal would stop at the first zero.
  // The RTF signature is case-sensitive, but a sample that misses it is still searched for tags,
  // so "{\RTF1 <body>" becomes HTML. Tag words match as prefixes: "<preface>" counts through
  // "<pre" and "<header>" through "<head". In the last two rows the tag ends on byte 12 of 12 and
  // is missed, then on byte 11 of 12 and is found.
  const DetectCase cases[] = {
      {"0123456789", FORMAT_UNREADABLE},
      {"01234567890", FORMAT_TXT},
      {"", FORMAT_UNREADABLE},
      {Padded("{\\rtf1\\ansi"), FORMAT_RTF},
      {Padded("{\\RTF1\\ansi"), FORMAT_TXT},
      {Padded("{\\RTF1 <body>"), FORMAT_HTM},
      {Padded(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)), FORMAT_DOC},
      {Padded(std::string("\x31\xBE\x00\x00\x00\xAB", 6)), FORMAT_DOC},
      {Padded(std::string("\x32\xBE\x00\x00\x00\xAB", 6)), FORMAT_DOC},
      {Padded(std::string("\x9B\xA5\x21\x00", 4)), FORMAT_DOC},
      {Padded(std::string("\xDB\xA5\x2D\x00", 4)), FORMAT_DOC},
      {Padded(std::string("\xFF\x57\x50\x43", 4)), FORMAT_DOC},
      {Padded(std::string("\xFE\x37\x00\x1C\x00\x00", 6)), FORMAT_DOC},
      {Padded(std::string("\xFE\x37\x00\x23\x00\x00", 6)), FORMAT_DOC},
      {Padded(std::string("\xFE\x37\x00\x24\x00\x00", 6)), FORMAT_TXT},
      // A ZIP package (Word 2007 and later) goes to the DOC reader, never to
      // the text reader; "PK" alone is text.
      {Padded(std::string("PK\x03\x04\x14\x00\x06\x00", 8) + "[Content_Types].xml"), FORMAT_DOC},
      {Padded("PK and more"), FORMAT_TXT},
      {Padded("<HTML>"), FORMAT_HTM},
      {Padded("text <?xml version"), FORMAT_HTM},
      {Padded("<?XML version"), FORMAT_HTM},
      {Padded("<!DOCTYPE html>"), FORMAT_HTM},
      {Padded("< !doctype"), FORMAT_TXT},
      {Padded("<pre>"), FORMAT_HTM},
      {Padded("<Head>"), FORMAT_HTM},
      {Padded("<title>"), FORMAT_HTM},
      {Padded("<BoDy>"), FORMAT_HTM},
      {Padded("<preface>"), FORMAT_HTM},
      {Padded("<header>"), FORMAT_HTM},
      {Padded("<p>text</p>"), FORMAT_TXT},
      {Padded(std::string("<\0b\0o\0d\0y\0", 10)), FORMAT_TXT},
      // UTF-16 with a byte-order mark: the tag words are read in its ASCII letters.
      {Padded(std::string("\xFF\xFE<\0b\0o\0d\0y\0>\0 \0", 16)), FORMAT_HTM},
      {Padded(std::string("\xFE\xFF\0<\0h\0t\0m\0l\0>\0 ", 16)), FORMAT_HTM},
      {Padded(std::string("\xFF\xFE<\0\x04b\0o\0d\0y\0>\0 \0", 16)), FORMAT_TXT},
      {Padded(std::string("\xFF\xFE\x1F\x04\x40\x04\x38\x04\x32\x04\x35\x04", 12)), FORMAT_TXT},
      {"0123456<body", FORMAT_TXT},  // the last byte read is not looked at
      {"012345<body ", FORMAT_HTM},
  };
  for (const DetectCase& c : cases) EXPECT_EQ(Detect(c.bytes), c.expected) << c.bytes;
}

TEST(DetectFormat, WordXmlDocumentsGoTheDocWay) {
  // Word's XML documents are read by the office, not as HTML for their XML
  // declaration; other XML stays HTML as before.
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  const std::string wordml =
      "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\">";
  // Either marker is enough after the XML declaration: the Word progid in its processing
  // instruction, or the name space under any prefix or none. A byte-order mark or white space may
  // come first. The same progid inside an XML comment does not count, and without a declaration
  // neither marker has any effect, so that sample is plain text.
  const DetectCase cases[] = {
      {decl + "<?mso-application progid=\"Word.Document\"?>" + wordml, FORMAT_DOC},
      {decl + "<?mso-application progid=\"Word.Document\"?><pkg:package>", FORMAT_DOC},
      {"\xEF\xBB\xBF" + decl + wordml, FORMAT_DOC},
      {"\r\n  " + decl + "<doc xmlns=\"http://schemas.microsoft.com/office/word/2003/wordml\">", FORMAT_DOC},
      {decl + "<?mso-application progid=\"Excel.Sheet\"?><Workbook>", FORMAT_HTM},
      {decl + "<html><body>", FORMAT_HTM},
      {decl + "<!-- progid=\"Word.Document\" --><html>", FORMAT_HTM},
      {"<html> " + decl + wordml, FORMAT_HTM},  // not at the start
      {Padded("progid=\"Word.Document\" " + wordml), FORMAT_TXT},
  };
  for (const DetectCase& c : cases) EXPECT_EQ(Detect(c.bytes), c.expected) << c.bytes;
  // Beyond the first 1,024 bytes the name space is not seen.
  EXPECT_EQ(Detect(decl + std::string(1024, ' ') + wordml), FORMAT_HTM);
  // The document LibreOffice writes as "MS Word 2003 XML".
  EXPECT_EQ(DetectFormat(std::string(TEST_SOURCE_DIR) + "/converter/tests/fixtures/doc/wordxml.doc"),
            FORMAT_DOC);
}

TEST(DetectFormat, OnlyTheFirst1024BytesCount) {
  std::string early(1024, 'x');
  // The tag takes offsets 1017 to 1022, so the final byte of the range, which is not examined,
  // remains an "x".
  early.replace(1023 - 6, 6, "<body>");  // ends at byte 1,023
  EXPECT_EQ(Detect(early), FORMAT_HTM);
  std::string atEnd(1024, 'x');
  atEnd[1023] = '<';  // the 1,024th byte opens the tag
  // The sample has 1,029 bytes, but the tag starts on the last one of the range and its name lies
  // wholly beyond it.
  EXPECT_EQ(Detect(atEnd + "body>"), FORMAT_TXT);
}

TEST(DetectFormat, ReadsFilesAndRejectsWhatCannotBeRead) {
  const testsupport::ScopedTempDir scratch("muldo_detect");
  const fs::path& dir = scratch.path();
  const auto write = [&](const char* name, const std::string& bytes) { return scratch.File(name, bytes); };
  EXPECT_EQ(DetectFormat(write("ten.txt", "0123456789")), FORMAT_UNREADABLE);
  EXPECT_EQ(DetectFormat(write("eleven.txt", "01234567890")), FORMAT_TXT);
  // The extension has no say: this text stays text, and the page.txt below is recognized as HTML.
  EXPECT_EQ(DetectFormat(write("text.doc", "Plain text in a file named .doc\n")), FORMAT_TXT);
  std::string late(2000, 'x');
  // Offset 1500 is past the examined range, so neither the tag nor the .htm name makes this HTML.
  late.replace(1500, 6, "<body>");
  EXPECT_EQ(DetectFormat(write("late.htm", late)), FORMAT_TXT);
  EXPECT_EQ(DetectFormat(write("page.txt", Padded("<html><body>"))), FORMAT_HTM);
  EXPECT_EQ(DetectFormat((dir / "missing").string()), FORMAT_UNREADABLE);
  // A folder exists and may even open for reading, so it needs a rejection of its own beside the
  // missing file.
  EXPECT_EQ(DetectFormat(dir.string()), FORMAT_UNREADABLE);
  ::mkfifo((dir / "pipe").c_str(), 0600);
  // Nothing opens this pipe for writing, so an ordinary blocking open would hang the whole run
  // rather than fail one check.
  EXPECT_EQ(DetectFormat((dir / "pipe").string()), FORMAT_UNREADABLE);  // and does not wait for a writer
}
