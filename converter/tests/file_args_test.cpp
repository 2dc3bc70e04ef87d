/*
 * Checks how a file argument becomes a queue of paths, from the mask matcher and the ASCII case
 * helpers up to expansion against real folders. The fixture builds a new tree for each of its
 * tests and resets the global ConvertOptions and StopRequested before and after, since expansion
 * reads both and a leftover value would change the next result. Its Expand helper runs
 * ExpandFileArgument on an empty queue and returns the paths in queue order. The expected lists
 * are compared element by element, so the sort and traversal order are checked along with the
 * contents.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "file_args.h"
#include "options.h"
#include "run_state.h"
#include "test_support.h"

using namespace muldo;
namespace fs = std::filesystem;

struct MaskCase {
  const char* mask;
  const char* name;
  bool expected;
};

TEST(MatchMask, DosStyleWildcards) {
  // A mask is tested against the whole string and "*" also crosses slashes: "*.txt" accepts
  // "sub/a.txt", while "a*" rejects it because the string starts with "s". A trailing dot accepts
  // a name without an extension, and an unclosed "[" is an ordinary character. Case is folded for
  // ASCII only, so the Cyrillic bytes 9A and BA stay different. The digit 1 is spelled \x31
  // because a hex escape swallows every hex digit that follows it.
  const MaskCase cases[] = {
      {"*.*", "README", true},
      {"*.*", "a.txt", true},
      {"*.", "README", true},
      {"*.", "a.txt", false},
      {"*.", "a.", true},
      {"*", "a.b.c", true},
      {"*.txt", "a.txt", true},
      {"*.txt", "A.TXT", true},
      {"*.TXT", "a.TxT", true},
      {"*.txt", "a.txt.bak", false},
      {"*.txt", "a.b.txt", true},
      {"*.txt", "atxt", false},
      {"*.txt", "sub/a.txt", true},
      {"*.txt", "sub.d/a.txt", true},
      {"a*", "sub/a.txt", false},
      {"a?c", "abc", true},
      {"a?c", "axc", true},
      {"a?c", "ac", false},
      {"a?", "a", false},
      {"[a-c]*", "b.txt", true},
      {"[a-c]*", "B.txt", true},
      {"[a-c]*", "d.txt", false},
      {"[xyz]", "y", true},
      {"[xyz]", "", false},
      {"[-a]x", "-x", true},
      {"[a-]x", "-x", true},
      {"[abc", "[abc", true},
      {"[abc", "a", false},
      {"abc.", "abc", true},
      {"abc.*", "abc", true},
      {"abc", "abcd", false},
      {"abc", "ab", false},
      {"*a*b", "xaxb", true},
      {"*a*b", "xaxc", false},
      {"\xD0\x9A\xD0\xBD*.txt", "\xD0\x9A\xD0\xBD\x31.txt", true},   // Кн*.txt, Кн1.txt
      {"\xD0\xBA\xD0\xBD*.txt", "\xD0\x9A\xD0\xBD\x31.txt", false},  // кн*.txt, Кн1.txt
      {"**", "a", true},
      {"***x", "ax", true},
  };
  for (const MaskCase& c : cases)
    EXPECT_EQ(MatchMask(c.mask, c.name), c.expected) << c.mask << " / " << c.name;
}

TEST(MatchMask, LongMasksFinishQuickly) {
  // The mask asks for 3,000 letters and the name has 200, so the match must fail. No time limit is
  // asserted; a matcher that retries every split of the stars would simply never finish here.
  const std::string name(200, 'a');
  std::string starred;
  for (int i = 0; i < 3000; ++i) starred += "*a";
  EXPECT_FALSE(MatchMask(starred + "b", name));
  EXPECT_TRUE(MatchMask(std::string(100000, '*'), name));
  std::string dotted;
  // One "*." accepts a name without a dot, as the table above shows with "README"; a long run of
  // them must not.
  for (int i = 0; i < 30000; ++i) dotted += "*.";
  EXPECT_FALSE(MatchMask(dotted, name));
  EXPECT_FALSE(MatchMask(std::string(100000, 'a'), name));
}

TEST(CompareNoCase, AsciiLettersOnly) {
  EXPECT_EQ(CompareNoCase("Book.TXT", "book.txt"), 0);
  EXPECT_NE(CompareNoCase("\xD0\x9A", "\xD0\xBA"), 0);  // К and к differ
  // The strings differ only at byte 301, so a comparison that stops at a fixed length such as 256
  // would wrongly report them equal.
  EXPECT_NE(CompareNoCase(std::string(300, 'a') + "x", std::string(300, 'a') + "y"), 0);
  std::string s = "ab\xD0\xBA-z";
  UpperCaseInPlace(s);
  EXPECT_EQ(s, "AB\xD0\xBA-Z");
}

class FileArguments : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testsupport::FreshTempDir("muldo_file_args");
    // The names with "~" or "$" are the ones expansion has to pass over. The rest mix upper case,
    // a missing extension, a double extension and a leading dot, with some files one and two
    // folders down.
    for (const char* f : {"a.txt", "B.TXT", "c.doc", "d.rtf", "e.htm", "f.html", "noext", "a.txt.bak",
                          "~lock.txt", "~$doc.doc", "x$y.txt", ".hidden.txt", "sub/g.txt", "sub/h.htm",
                          "sub/deep/i.htm", "sub2/j.htm", "sub2/k.php"})
      Touch(f);
    // Both links lead back to the root, this one directly and the next because ".." is resolved
    // from sub. A recursive search that followed them without a check would go round forever or
    // queue files twice.
    fs::create_directory_symlink(root_, root_ / "loop");
    fs::create_directory_symlink("..", root_ / "sub" / "back");
    ::mkfifo((root_ / "pipe.txt").c_str(), 0600);
    ConvertOptions = ConvertOptionsRecord{};
    StopRequested = 0;
  }
  void TearDown() override {
    ConvertOptions = ConvertOptionsRecord{};
    StopRequested = 0;
    // One test strips all permissions from sub2. They have to come back before the removal,
    // because a folder that cannot be listed cannot be emptied.
    fs::permissions(root_ / "sub2", fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }
  // Creates the parent folders as needed, so a nested name such as "sub/deep/i.htm" works without
  // any preparation.
  void Touch(const std::string& relative) {
    const fs::path p = root_ / relative;
    fs::create_directories(p.parent_path());
    testsupport::WriteFile(p, "x");
  }
  std::vector<std::string> Expand(const std::string& argument) {
    FileQueue q;
    ExpandFileArgument(q, argument);
    return {q.begin(), q.end()};
  }
  std::string R(const std::string& relative) { return root_.string() + "/" + relative; }

  fs::path root_;
};

TEST_F(FileArguments, ShorthandNames) {
  // The order is by byte value: "." (2E), then "B" (42), then "a" (61), so upper case comes before
  // lower case.
  const std::vector<std::string> text = {R(".hidden.txt"), R("B.TXT"), R("a.txt")};
  EXPECT_EQ(Expand(R("t")), text);
  EXPECT_EQ(Expand(R("T")), text);
  EXPECT_EQ(Expand(R("d")), (std::vector<std::string>{R("c.doc"), R("d.rtf")}));
  EXPECT_EQ(Expand(R("h")), (std::vector<std::string>{R("e.htm"), R("f.html")}));
}

TEST_F(FileArguments, MasksSkipLockFilesAndPipes) {
  // Of the twelve plain files in the root, the three with lock names drop out and nine remain; the
  // pipe, the folders and the links add nothing.
  EXPECT_EQ(Expand(R("*")),
            (std::vector<std::string>{R(".hidden.txt"), R("B.TXT"), R("a.txt"), R("a.txt.bak"), R("c.doc"),
                                      R("d.rtf"), R("e.htm"), R("f.html"), R("noext")}));
  EXPECT_EQ(Expand(R("*.")), (std::vector<std::string>{R("noext")}));
  EXPECT_EQ(Expand(R("a.txt")), (std::vector<std::string>{R("a.txt")}));
  // No file has this exact spelling, so it matches as a mask without regard to case, and the queue
  // gets the name as it stands on disk.
  EXPECT_EQ(Expand(R("A.TXT")), (std::vector<std::string>{R("a.txt")}));
  EXPECT_TRUE(Expand(R("missing.txt")).empty());
  EXPECT_TRUE(Expand(R("sub")).empty());  // a folder names no file
  EXPECT_TRUE(Expand(R("pipe.txt")).empty());
  EXPECT_TRUE(Expand(R("nofolder/*")).empty());
  // Far longer than a path the system accepts, so looking it up fails with an error; that must end
  // in an empty queue and not in an exception.
  EXPECT_TRUE(Expand(std::string(100000, 'x')).empty());
  EXPECT_TRUE(Expand("").empty());
}

TEST_F(FileArguments, AnArgumentNamingAFileIsThatFile) {
  // Wildcard characters in the name of an existing file are part of the name.
  for (const char* name :
       {"Война и мир [1869].txt", "Война и мир 1.txt", "what?.txt", "star*.txt", "[abc].txt", "a.txt.bak"})
    Touch(name);
  // Read as a mask, "[1869]" would stand for one character and pick "Война и мир 1.txt" instead.
  // The check for an existing file therefore has to come before mask matching.
  EXPECT_EQ(Expand(R("Война и мир [1869].txt")), (std::vector<std::string>{R("Война и мир [1869].txt")}));
  EXPECT_EQ(Expand(R("what?.txt")), (std::vector<std::string>{R("what?.txt")}));
  EXPECT_EQ(Expand(R("star*.txt")), (std::vector<std::string>{R("star*.txt")}));
  // As a mask this would give a.txt and B.TXT.
  EXPECT_EQ(Expand(R("[abc].txt")), (std::vector<std::string>{R("[abc].txt")}));
  // A name that no file has is still a mask.
  EXPECT_EQ(Expand(R("Война и мир [0-9]*.txt")), (std::vector<std::string>{R("Война и мир 1.txt")}));
  EXPECT_EQ(Expand(R("[a-b].txt")), (std::vector<std::string>{R("B.TXT"), R("a.txt")}));
  // Lock files stay passed over, and folders and pipes name no file.
  EXPECT_TRUE(Expand(R("~lock.txt")).empty());
  EXPECT_TRUE(Expand(R("sub")).empty());
  EXPECT_TRUE(Expand(R("pipe.txt")).empty());
  // With subfolders searched, a named file is still that one file.
  ConvertOptions.recurseDirs = 1;
  EXPECT_EQ(Expand(R("a.txt")), (std::vector<std::string>{R("a.txt")}));
}

TEST_F(FileArguments, ANamedFileThatIsPassedOverSaysWhy) {
  // A socket beside the pipe of the fixture.
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = R("socket.txt");
  // sun_path is a short fixed array. A long temporary folder name stops the test here instead of
  // overrunning it, and the strict comparison leaves room for the final zero.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  // string::copy writes no terminator; the zeroed structure supplies it.
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct Case {
    std::string argument;
    SkippedFile why;
    size_t queued;
  };
  // A reason is returned only when the argument itself names the file. "~*" matches two lock
  // files, yet it gives kNone and queues nothing, and "*" stays silent about the pipe and the
  // socket it passes.
  const Case cases[] = {
      {R("~lock.txt"), SkippedFile::kLockName, 0},
      {R("~$doc.doc"), SkippedFile::kLockName, 0},
      {R("x$y.txt"), SkippedFile::kLockName, 0},
      {R("pipe.txt"), SkippedFile::kPipe, 0},
      {"/dev/null", SkippedFile::kDevice, 0},
      {socketPath, SkippedFile::kSocket, 0},
      {R("a.txt"), SkippedFile::kNone, 1},
      // What names no file itself says nothing: masks, folders, missing names.
      {R("*"), SkippedFile::kNone, 9},
      {R("~*"), SkippedFile::kNone, 0},
      {R("sub"), SkippedFile::kNone, 0},
      {R("missing.txt"), SkippedFile::kNone, 0},
  };
  for (const Case& c : cases) {
    FileQueue q;
    EXPECT_EQ(ExpandFileArgument(q, c.argument), c.why) << c.argument;
    EXPECT_EQ(q.size(), c.queued) << c.argument;
  }
  ::close(sock);
  // Each reason is a Russian text.
  for (SkippedFile why :
       {SkippedFile::kLockName, SkippedFile::kPipe, SkippedFile::kDevice, SkippedFile::kSocket}) {
    const std::string reason = SkippedFileReason(why);
    EXPECT_FALSE(reason.empty());
    // Cyrillic letters in UTF-8 consist of bytes from 80 up, so they cannot collide with these
    // ASCII letters; a hit means Latin text.
    EXPECT_EQ(reason.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << reason;
  }
}

TEST_F(FileArguments, RecursionIsBreadthFirstAndSurvivesLinkLoops) {
  ConvertOptions.recurseDirs = 1;
  // sub/deep/i.htm comes last because both first-level folders are finished before the second
  // level begins. A depth-first walk would put it ahead of sub2/j.htm.
  EXPECT_EQ(Expand(R("h")),
            (std::vector<std::string>{R("e.htm"), R("f.html"), R("sub/h.htm"), R("sub2/j.htm"),
                                      R("sub2/k.php"), R("sub/deep/i.htm")}));
  EXPECT_EQ(Expand(R("*.txt")),
            (std::vector<std::string>{R(".hidden.txt"), R("B.TXT"), R("a.txt"), R("sub/g.txt")}));
  // A fixed first letter in the name part: in subfolders only paths that start with it.
  EXPECT_EQ(Expand(R("a*")), (std::vector<std::string>{R("a.txt"), R("a.txt.bak")}));
  ConvertOptions.recurseDirs = 0;
  EXPECT_EQ(Expand(R("*.htm")), (std::vector<std::string>{R("e.htm")}));
}

TEST_F(FileArguments, UnreadableFolderYieldsNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  fs::permissions(root_ / "sub2", fs::perms::none);
  ConvertOptions.recurseDirs = 1;
  // Only the two files in sub2 disappear. The search goes on after the failure, as sub/deep is
  // still visited.
  EXPECT_EQ(Expand(R("h")),
            (std::vector<std::string>{R("e.htm"), R("f.html"), R("sub/h.htm"), R("sub/deep/i.htm")}));
}

TEST_F(FileArguments, StopRequestTakesNoFurtherEntries) {
  // The flag is set before the call, so even the nine files that "*" normally finds must stay out.
  StopRequested = 1;
  EXPECT_TRUE(Expand(R("*")).empty());
}

TEST_F(FileArguments, BareShorthandSearchesTheCurrentFolder) {
  const fs::path before = fs::current_path();
  fs::current_path(root_);
  const std::vector<std::string> found = Expand("t");
  // The working folder is restored before the comparison and before TearDown deletes root_, so
  // later tests do not run from a folder that is gone.
  fs::current_path(before);
  EXPECT_EQ(found, (std::vector<std::string>{".hidden.txt", "B.TXT", "a.txt"}));
}
