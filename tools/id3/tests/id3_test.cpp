// Runs the built tagger on real MP3 files and reads the tags back with TagLib.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs args[0], looked up on PATH when it has no slash, with its output discarded, and waits for
// it. Returns the exit status, or -1 when a signal ended the child, so a crash cannot pass for an
// expected code.
int RunProgram(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execvp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process; a missing sox or lame thus shows up as 127.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Id3Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char tmpl[] = "/tmp/id3_test_XXXXXX";
    dir_ = mkdtemp(tmpl);
    mp3_ = dir_ + "/0007.mp3";
    ASSERT_EQ(RunProgram({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", dir_ + "/a.wav", "synth", "0.5",
                          "sine", "440"}),
              0);
    ASSERT_EQ(RunProgram({"lame", "--quiet", "-b", "32", dir_ + "/a.wav", mp3_}), 0);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string id3() const { return std::string(TEST_BUILD_DIR) + "/id3"; }

  std::string dir_, mp3_;
};

TEST_F(Id3Test, WritesTheTagsOfTheAudiobookMaker) {
  const std::string album = "Мёртвые души — том 1.txt";
  ASSERT_EQ(RunProgram({id3(), "-2", "-d", "-g", "Audio Book", "-a", "Tovik", "-l", album, "-n", "0007", "-t",
                        "0007", "-c", "Created with Tovik", mp3_}),
            0);
  TagLib::MPEG::File f(mp3_.c_str());
  ASSERT_TRUE(f.hasID3v2Tag());
  TagLib::ID3v2::Tag* tag = f.ID3v2Tag();
  EXPECT_EQ(tag->header()->majorVersion(), 3u);
  EXPECT_EQ(tag->album().to8Bit(true), album);
  EXPECT_EQ(tag->artist().to8Bit(true), "Tovik");
  EXPECT_EQ(tag->title().to8Bit(true), "0007");
  // The track is parsed as a decimal number, so "0007" reads back as 7, while the title keeps its
  // zeros.
  EXPECT_EQ(tag->track(), 7u);
  EXPECT_EQ(tag->genre().to8Bit(true), "Audio Book");
  EXPECT_EQ(tag->comment().to8Bit(true), "Created with Tovik");
  EXPECT_TRUE(f.isValid());
  // The source tone lasts 0.5 s; this shows the audio is still readable behind the tag.
  EXPECT_GT(f.audioProperties()->lengthInMilliseconds(), 400);
}

TEST_F(Id3Test, DeleteOptionReplacesAnOlderTag) {
  ASSERT_EQ(RunProgram({id3(), "-2", "-t", "old", "-l", "old album", mp3_}), 0);
  ASSERT_EQ(RunProgram({id3(), "-2", "-d", "-t", "new", mp3_}), 0);
  TagLib::MPEG::File f(mp3_.c_str());
  EXPECT_EQ(f.ID3v2Tag()->title().to8Bit(true), "new");
  // The second call passes no -l, and the tagger sets only the fields it is given, so without -d
  // "old album" would remain.
  EXPECT_TRUE(f.ID3v2Tag()->album().isEmpty());
}

TEST_F(Id3Test, BadCallsFailWithoutTouchingTheFile) {
  const auto size = fs::file_size(mp3_);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  const std::string text = dir_ + "/book.txt";
  std::ofstream(text) << "not an mp3 at all";
  // "seven" passes argument parsing and is refused while the tag is being filled in, before the
  // save, hence 2; a missing path or a folder fails the stat check, hence 1.
  for (const Case& c : {Case{{}, 2}, Case{{"-t"}, 2}, Case{{"-x", mp3_}, 2}, Case{{"-n", "seven", mp3_}, 2},
                        Case{{"-t", "x", dir_ + "/missing.mp3"}, 1}, Case{{"-t", "x", dir_}, 1}}) {
    std::vector<std::string> args{id3()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(RunProgram(args), c.exitCode) << args.size();
  }
  EXPECT_EQ(fs::file_size(mp3_), size);
}

}  // namespace
