/*
 * Checks the last stage of a conversion: laying out paragraphs as text, naming the output file and
 * keeping a backup of what it replaces. The layout tests build a Document by hand, run
 * WriteParagraphs into memory and compare whole strings, so every line end counts. The backup
 * tests work on real files in a temporary folder, where an output is opened, filled through its
 * stream and then committed. Options, FirstFootnote, BakPath and AllowUnnamedOutput are globals
 * shared with the code under test, so the fixtures reset those that a later test could trip over.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "options.h"
#include "paragraph.h"
#include "run_state.h"
#include "test_support.h"
#include "format/writer.h"

using namespace muldo;
namespace fs = std::filesystem;

namespace {

// Fills just the fields WriteParagraphs reads. In body text footnoteRefs is the number of notes to
// print after the paragraph; in a footnote paragraph a nonzero value marks the start of a note and
// 0 a continuation of the one before.
Abzac Para(const std::string& text, int emptyBefore = 0, int flags = 0, int footnoteRefs = 0) {
  Abzac a;
  a.narrowText = text;
  a.emptyBefore = emptyBefore;
  a.abzacFlags = flags;
  a.footnoteRefs = footnoteRefs;
  return a;
}

// Runs the paragraph writer into memory.
std::string Write(Document& doc, bool console = true) {
  char* data = nullptr;
  size_t size = 0;
  OutputStream out;
  // open_memstream sets data and size reliably only once the stream is flushed or closed, so
  // fclose comes before the copy. The buffer then belongs to the caller, who frees it.
  out.file = open_memstream(&data, &size);
  out.console = console;
  WriteParagraphs(out, doc);
  std::fclose(out.file);
  std::string result(data, size);
  std::free(data);
  return result;
}

// WriteParagraphs takes its settings from ConvertOptions and moves FirstFootnote forward as it
// prints notes, so both are reset around each test. FirstFootnote 0 means that there are no
// footnotes.
class Writer : public ::testing::Test {
 protected:
  void SetUp() override {
    ConvertOptions = ConvertOptionsRecord{};
    FirstFootnote = 0;
  }
  void TearDown() override {
    ConvertOptions = ConvertOptionsRecord{};
    FirstFootnote = 0;
  }
};

}  // namespace

// Each paragraph owes its emptyBefore plus one line ends, and an empty paragraph passes its debt
// on. C owes 5 + 1 = 6 but gets 3 under the default limit; D owes 2, one of them from the empty
// paragraph before it. What is owed before A is dropped because nothing has been written yet.
TEST_F(Writer, EmptyLinesAreLimitedAndNeverLead) {
  Document doc;
  doc.paragraphs = {Para("", 3), Para("A", 4), Para("B"), Para("C", 5), Para(""), Para("D"), Para("E", 1)};
  EXPECT_EQ(Write(doc), "A\nB\n\n\nC\n\nD\n\nE");
  ConvertOptions.maxEmptyLines = 0;
  EXPECT_EQ(Write(doc), "A\nB\nC\nD\nE");
  // The largest int: adding one to it must be done in a wider type, or the limit would overflow. C
  // now gets all 6 line ends.
  ConvertOptions.maxEmptyLines = 2147483647;
  EXPECT_EQ(Write(doc), "A\nB\n\n\n\n\n\nC\n\nD\n\nE");
}

// A line feed inside a paragraph is turned into the chosen line end just like the ends between
// paragraphs. On the console eolMode has no say.
TEST_F(Writer, LineEndsFollowTheOutput) {
  Document doc;
  doc.paragraphs = {Para("l1\nl2"), Para("l3", 1)};
  EXPECT_EQ(Write(doc, true), "l1\nl2\n\nl3");
  ConvertOptions.eolMode = EOL_CRLF;
  EXPECT_EQ(Write(doc, false), "l1\r\nl2\r\n\r\nl3");
  ConvertOptions.eolMode = EOL_LF;
  EXPECT_EQ(Write(doc, false), "l1\nl2\n\nl3");
  ConvertOptions.eolMode = EOL_CR;
  EXPECT_EQ(Write(doc, false), "l1\rl2\r\rl3");
}

// The first reference prints paragraph 3 and its continuation 4, stopping at 5 where footnoteRefs
// is nonzero again; the second prints 5 and stops at the end. FirstFootnote is thus 6, the
// paragraph count. Each note ends its own line, so the one line end owed before Next shows as an
// empty line.
TEST_F(Writer, FootnotesAfterTheirParagraph) {
  Document doc;
  doc.paragraphs = {Para("Text*and**", 0, 0, 2),
                    Para("Next"),
                    Para("Last"),
                    Para("* one", 0, ABZ_FOOTNOTE, 1),
                    Para("continued", 0, ABZ_FOOTNOTE, 0),
                    Para("** two", 0, ABZ_FOOTNOTE, 1)};
  FirstFootnote = 3;
  EXPECT_EQ(Write(doc), "Text*and**\n     ______________\n* one\ncontinued\n** two\n\nNext\nLast");
  EXPECT_EQ(FirstFootnote, 6);
  // References are counted down in the document itself, so writing the same Document again would
  // give other text.
  EXPECT_EQ(doc.paragraphs[0].footnoteRefs, 0);
}

// A* uses up the single note and leaves FirstFootnote at 3, the paragraph count. Both references
// of B* then find nothing to print, though the separator still appears.
TEST_F(Writer, MoreReferencesThanFootnotesStopAtTheEnd) {
  Document doc;
  doc.paragraphs = {Para("A*", 0, 0, 1), Para("B*", 0, 0, 2), Para("* one", 0, ABZ_FOOTNOTE, 1)};
  FirstFootnote = 2;
  ConvertOptions.paraIndent = 2;
  EXPECT_EQ(Write(doc), "A*\n  ______________\n* one\n\nB*\n  ______________\n");
}

// Found by fuzzing the command line: option a2000000000 put two thousand
// million blanks before the footnote separator. It stands at the margin at most.
TEST_F(Writer, FootnoteSeparatorIndentStopsAtTheMargin) {
  // The indent is the smaller of paraIndent and rightMargin, here 20.
  Document doc;
  doc.paragraphs = {Para("A*", 0, 0, 1), Para("* one", 0, ABZ_FOOTNOTE, 1)};
  FirstFootnote = 1;
  ConvertOptions.paraIndent = 2000000000;
  ConvertOptions.rightMargin = 20;
  EXPECT_EQ(Write(doc), "A*\n" + std::string(20, ' ') + "______________\n* one\n");
}

// The separator is printed when the loop reaches paragraph FirstFootnote. The start of a note gets
// one line end on top of the one owed, which makes an empty line; "more of two" has footnoteRefs 0
// and follows directly.
TEST_F(Writer, FootnotesAtTheEnd) {
  Document doc;
  doc.paragraphs = {Para("Text{1}"), Para("Next{2}"), Para("{1} one", 0, ABZ_FOOTNOTE, 1),
                    Para("{2} two", 0, ABZ_FOOTNOTE, 1), Para("more of two", 0, ABZ_FOOTNOTE, 0)};
  ConvertOptions.footnotesAtEnd = 1;
  FirstFootnote = 2;
  EXPECT_EQ(Write(doc), "Text{1}\nNext{2}\n\n     ______________\n\n{1} one\n\n{2} two\nmore of two");
}

// With footnotesAtEnd off a paragraph flagged ABZ_FOOTNOTE is skipped in the main loop, and no
// reference calls for it here.
TEST_F(Writer, FootnoteParagraphsAreLeftOutWithoutFootnoteText) {
  Document doc;
  doc.paragraphs = {Para("A"), Para("note", 0, ABZ_FOOTNOTE, 1)};
  EXPECT_EQ(Write(doc), "A");
}

struct NameCase {
  const char* input;
  const char* output;
};

// Only a dot after the first character of the file name starts an extension. In "dir.v/a" the last
// dot is at 3 and the name begins at 6, so .txt is appended; in "a.b.c" the part after the last
// dot is replaced.
TEST(OutputName, ExtensionBecomesTxt) {
  const NameCase cases[] = {
      {"a.doc", "a.txt"},
      {"a", "a.txt"},
      {"a.txt", "a.txt"},
      {"a.b.c", "a.b.txt"},
      {"a.", "a.txt"},
      {"dir.v/a", "dir.v/a.txt"},
      {".hidden", ".hidden.txt"},
      {"dir/.hidden", "dir/.hidden.txt"},
      {"/x/y.HTM", "/x/y.txt"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(OutputPathFor(c.input), c.output) << c.input;
}

// AllowUnnamedOutput is set back to true after each test because one of them turns it off.
class BackupRule : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::FreshTempDir("muldo_backup");
    ConvertOptions = ConvertOptionsRecord{};
  }
  void TearDown() override {
    fs::remove_all(dir_);
    ConvertOptions = ConvertOptionsRecord{};
    AllowUnnamedOutput = true;
  }
  std::string File(const char* name, const char* content) {
    testsupport::WriteFile(dir_ / name, content);
    return (dir_ / name).string();
  }
  fs::path dir_;
};

TEST_F(BackupRule, InputThatWouldBeOverwrittenIsKeptAsBackup) {
  const std::string input = File("a.txt", "book");
  File("a.txt.bak", "older");
  // For a name ending in .txt OutputPathFor returns the input itself, so the output would land on
  // the book. The older backup has to give way.
  ASSERT_TRUE(ApplyBackupRule(input, OutputPathFor(input)));
  EXPECT_EQ(BakPath, input + ".bak");
  EXPECT_EQ(testsupport::ReadFile(dir_ / "a.txt.bak"), "book");
  // The input keeps its own name until the finished output replaces it.
  EXPECT_EQ(testsupport::ReadFile(input), "book");
}

TEST_F(BackupRule, AnotherFileUnderTheOutputNameIsKeptAsBackup) {
  // b.txt is another book, not the input: it is kept as the input would be.
  const std::string doc = File("b.doc", "doc");
  File("b.txt", "other");
  File("b.txt.bak", "older");
  EXPECT_TRUE(ApplyBackupRule(doc, OutputPathFor(doc)));
  EXPECT_EQ(BakPath, (dir_ / "b.txt.bak").string());
  EXPECT_EQ(testsupport::ReadFile(dir_ / "b.txt.bak"), "other");
  EXPECT_EQ(testsupport::ReadFile(dir_ / "b.txt"), "other");  // until the output replaces it

  // Through OutputFile as a run writes it; with -b nothing is kept.
  for (const bool deleteBak : {false, true}) {
    ConvertOptions.deleteBak = deleteBak ? 1 : 0;
    File("b.txt", "other");
    // Removed so that a backup found after Commit comes from this round; b.txt is rewritten
    // because the round before left "converted" in it.
    fs::remove(dir_ / "b.txt.bak");
    OutputFile out;
    ASSERT_TRUE(out.Open(OutputPathFor(doc), doc));
    std::fputs("converted", out.stream().file);
    ASSERT_TRUE(out.Commit(doc));
    EXPECT_EQ(testsupport::ReadFile(dir_ / "b.txt"), "converted");
    EXPECT_EQ(fs::exists(dir_ / "b.txt.bak"), !deleteBak) << deleteBak;
    if (!deleteBak) {
      EXPECT_EQ(testsupport::ReadFile(dir_ / "b.txt.bak"), "other");
    }
  }
}

TEST_F(BackupRule, NoBackupWhenNotNeededOrNotWanted) {
  const std::string doc = File("b.doc", "doc");
  EXPECT_TRUE(ApplyBackupRule(doc, OutputPathFor(doc)));  // no b.txt yet
  EXPECT_TRUE(BakPath.empty());
  EXPECT_FALSE(fs::exists(dir_ / "b.txt.bak"));

  const std::string txt = File("c.txt", "book");
  ConvertOptions.deleteBak = 1;
  EXPECT_TRUE(ApplyBackupRule(txt, OutputPathFor(txt)));
  EXPECT_TRUE(fs::exists(txt));
  EXPECT_FALSE(fs::exists(dir_ / "c.txt.bak"));

  // Back to 0, so that outputToFile alone decides the next result.
  ConvertOptions.deleteBak = 0;
  ConvertOptions.outputToFile = 0;
  EXPECT_TRUE(ApplyBackupRule(txt, OutputPathFor(txt)));
  EXPECT_FALSE(fs::exists(dir_ / "c.txt.bak"));
}

TEST_F(BackupRule, SameFileUnderAnotherNameIsBackedUp) {
  const std::string input = File("d.TXT", "book");
  // The two names differ as strings but share device and inode, which is how the rule recognises
  // one file.
  fs::create_hard_link(input, dir_ / "d.txt");
  ASSERT_TRUE(ApplyBackupRule(input, OutputPathFor(input)));
  EXPECT_EQ(testsupport::ReadFile(dir_ / "d.TXT.bak"), "book");
}

TEST_F(BackupRule, InputThatCannotBeMovedIsNotOverwritten) {
  // The backup name is taken by a folder that holds a file.
  const std::string input = File("e.txt", "book");
  fs::create_directory(dir_ / "e.txt.bak");
  // The folder must not be empty: std::remove deletes an empty one, and the backup name would be
  // free again.
  File("e.txt.bak/keep", "x");
  EXPECT_FALSE(ApplyBackupRule(input, OutputPathFor(input)));
  EXPECT_EQ(testsupport::ReadFile(input), "book");
  // A name that holds no file has nothing to keep.
  const std::string missing = (dir_ / "missing" / "e.txt").string();
  EXPECT_TRUE(ApplyBackupRule(missing, OutputPathFor(missing)));
  EXPECT_TRUE(BakPath.empty());
}

TEST_F(BackupRule, AFailedWriteLeavesTheInputAndNoTemporaryFile) {
  const std::string input = File("f.txt", "book");
  OutputFile out;
  ASSERT_TRUE(out.Open(input, input));
  std::fputs("half a text", out.stream().file);
  out.stream().error = ENOSPC;  // as a write that found the disk full
  EXPECT_FALSE(out.Commit(input));
  EXPECT_EQ(out.error(), ENOSPC);
  EXPECT_EQ(testsupport::ReadFile(input), "book");
  EXPECT_FALSE(fs::exists(dir_ / "f.txt.bak"));
  // Counting entries finds a leftover under any name.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 1u);  // the input alone

  // A complete output replaces the input only after the input became its backup.
  OutputFile good;
  ASSERT_TRUE(good.Open(input, input));
  std::fputs("converted", good.stream().file);
  EXPECT_TRUE(good.Commit(input));
  EXPECT_EQ(testsupport::ReadFile(input), "converted");
  EXPECT_EQ(testsupport::ReadFile(dir_ / "f.txt.bak"), "book");
}

TEST_F(BackupRule, AnOutputInAMissingFolderCannotBeOpened) {
  OutputFile out;
  EXPECT_FALSE(out.Open((dir_ / "missing" / "g.txt").string(), (dir_ / "missing" / "g.doc").string()));
  EXPECT_EQ(out.error(), ENOENT);
}

TEST_F(BackupRule, AnOutputThatMayNotBeWrittenStays) {
  // Root passes the permission checks, so the expected EACCES would not occur.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const std::string doc = File("h.doc", "doc");
  const std::string txt = File("h.txt", "protected");
  fs::permissions(txt, fs::perms::owner_read);
  OutputFile out;
  EXPECT_FALSE(out.Open(txt, doc));
  EXPECT_EQ(out.error(), EACCES);
  EXPECT_EQ(testsupport::ReadFile(txt), "protected");
  // A read-only input that is kept as the backup is still converted.
  const std::string book = File("i.txt", "book");
  fs::permissions(book, fs::perms::owner_read);
  OutputFile replace;
  ASSERT_TRUE(replace.Open(book, book));
  std::fputs("converted", replace.stream().file);
  EXPECT_TRUE(replace.Commit(book));
  EXPECT_EQ(testsupport::ReadFile(dir_ / "i.txt.bak"), "book");
}

namespace {

size_t EntriesIn(const fs::path& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}

// Whether a name of the writer's temporary files stands in folder.
bool NamedTemporaryIn(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().rfind("~muldo-", 0) == 0) return true;
  return false;
}

}  // namespace

TEST_F(BackupRule, AnOutputBeingWrittenHasNoNameUntilItIsComplete) {
  // A run killed while it writes leaves nothing that a name could keep.
  const std::string doc = File("j.doc", "doc");
  OutputFile out;
  ASSERT_TRUE(out.Open(OutputPathFor(doc), doc));
  std::fputs("converted", out.stream().file);
  // Pushes the text out of the stdio buffer, so the folder is examined with data really written.
  std::fflush(out.stream().file);
  EXPECT_EQ(EntriesIn(dir_), 1u);  // the input alone
  ASSERT_TRUE(out.Commit(doc));
  EXPECT_EQ(testsupport::ReadFile(dir_ / "j.txt"), "converted");
  EXPECT_EQ(EntriesIn(dir_), 2u);
  // Replacing the input: the finished output takes its name in one step.
  const std::string txt = File("k.txt", "book");
  OutputFile replace;
  ASSERT_TRUE(replace.Open(txt, txt));
  std::fputs("converted", replace.stream().file);
  EXPECT_EQ(EntriesIn(dir_), 3u);
  ASSERT_TRUE(replace.Commit(txt));
  EXPECT_EQ(testsupport::ReadFile(txt), "converted");
  EXPECT_EQ(testsupport::ReadFile(dir_ / "k.txt.bak"), "book");
  EXPECT_FALSE(NamedTemporaryIn(dir_));
  // A file that is given up leaves nothing either.
  OutputFile dropped;
  ASSERT_TRUE(dropped.Open(OutputPathFor(doc), doc));
  std::fputs("half", dropped.stream().file);
  dropped.stream().error = EIO;
  EXPECT_FALSE(dropped.Commit(doc));
  EXPECT_EQ(testsupport::ReadFile(dir_ / "j.txt"), "converted");
  // j.doc, j.txt, k.txt and k.txt.bak.
  EXPECT_EQ(EntriesIn(dir_), 4u);
}

TEST_F(BackupRule, WhereFilesHaveNoUnnamedFormANamedFileServes) {
  AllowUnnamedOutput = false;
  const std::string txt = File("l.txt", "book");
  {
    // The inner scope ends this OutputFile before another one opens the same path.
    OutputFile out;
    ASSERT_TRUE(out.Open(txt, txt));
    std::fputs("converted", out.stream().file);
    EXPECT_TRUE(NamedTemporaryIn(dir_));
    ASSERT_TRUE(out.Commit(txt));
    EXPECT_EQ(testsupport::ReadFile(txt), "converted");
    EXPECT_EQ(testsupport::ReadFile(dir_ / "l.txt.bak"), "book");
    EXPECT_FALSE(NamedTemporaryIn(dir_));
  }
  // The clean-up of a second stop request removes the named file of an
  // output in progress; the input and the earlier output stay.
  OutputFile out;
  ASSERT_TRUE(out.Open(txt, txt));
  std::fputs("half", out.stream().file);
  // The named file holds data when it is discarded, as in a run stopped halfway.
  std::fflush(out.stream().file);
  ASSERT_TRUE(NamedTemporaryIn(dir_));
  DiscardOutputAtOnce();
  EXPECT_FALSE(NamedTemporaryIn(dir_));
  EXPECT_EQ(testsupport::ReadFile(txt), "converted");
  EXPECT_EQ(testsupport::ReadFile(dir_ / "l.txt.bak"), "book");
}
