// Helpers shared by Tovik's test programs: whole files and shell scripts,
// temporary folders (over the test_files library that Muldo's tests share),
// child processes, a sound server of the test's own, and the fixture that
// opens the main window in a program folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>

#include <sys/types.h>

#include <cstdint>

#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/cp1251.h"
#include "core/lang_text.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "speech/speech.h"
#include "test_files.h"
#include "ui/form_main.h"

namespace tovik_test {

using namespace tovik;

// ---- files and folders ----

using test_files::ReadFile;
using test_files::WriteFile;
// Writes a shell script "#!/bin/sh\n<body>" that its owner may run.
void WriteScript(const std::filesystem::path& path, const std::string& body);

// An empty folder "<prefix><pid><separator><test name>" under the system's
// temporary folder; whatever stood there is removed first.
std::filesystem::path FreshTestFolder(const std::string& prefix, const std::string& separator = "-");

// A new folder "<prefix>XXXXXX" (made by mkdtemp), removed with the object.
class TempDir : public test_files::TempFolder {
 public:
  explicit TempDir(const std::string& prefix);

  const std::string& Path() const { return pathText_; }
  std::string operator/(const std::string& name) const { return pathText_ + "/" + name; }
  // A shell script stand-in for a program, in the folder; returns its path.
  std::string Script(const std::string& name, const std::string& body) const;

 private:
  std::string pathText_;
};

// While it lives, no file of the test program can grow beyond `bytes`: a
// write past that fails as on a full disk (EFBIG; SIGXFSZ is ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::size_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  unsigned long long soft_;
  void (*oldHandler_)(int);
};

// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::filesystem::path& folder);

// ---- child processes ----

// Starts a program found on PATH, its standard output into stdoutFile
// (nothing: /dev/null), its errors into /dev/null. env holds "NAME=value"
// entries that win over the test's own environment. -1 when it cannot start.
pid_t Spawn(const std::vector<std::string>& args, const std::string& stdoutFile = {},
            const std::vector<std::string>& env = {});
// Waits for the child and returns its waitpid status (0 for no child).
int Wait(pid_t pid);
// Ends the child with SIGTERM and waits for it.
void Stop(pid_t pid);
// Runs a program with its output thrown away; its exit code, 127 when it
// cannot be started, -1 when it did not exit by itself.
int RunQuietly(const std::vector<std::string>& args);

// ---- the speakers ----

// A PulseAudio server of the test's own, on a socket in dir, whose default
// device is a null sink named sinkName: the speakers, for a test. While it
// lives, PULSE_SERVER points the test's own sound output at it.
class NullSink {
 public:
  NullSink(const std::filesystem::path& dir, const std::string& sinkName);
  ~NullSink();
  NullSink(const NullSink&) = delete;
  NullSink& operator=(const NullSink&) = delete;

  bool Ready() const;
  // Records what the device plays, as raw 16-bit mono samples at 22050 Hz.
  pid_t Record(const std::string& file) const;

 private:
  std::string socket_;
  std::string sink_;
  pid_t server_ = -1;
};

// While it lives, the test's sound output cannot be opened, as on a machine
// without a sound server: PulseAudio is looked for on a socket nobody
// listens on, and ALSA finds no device in an empty configuration of its own
// (it would otherwise fall back on PulseAudio or a sound card).
class NoSoundOutput {
 public:
  explicit NoSoundOutput(const std::filesystem::path& dir);
  ~NoSoundOutput();
  NoSoundOutput(const NoSoundOutput&) = delete;
  NoSoundOutput& operator=(const NoSoundOutput&) = delete;
};

// While it lives, what the test program writes to its standard error goes
// to a file instead; Text() is what was written so far.
class StderrCapture {
 public:
  explicit StderrCapture(const std::filesystem::path& file);
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  std::string Text() const;

 private:
  std::filesystem::path file_;
  int saved_ = -1;
};

// The 16-bit little-endian samples of a raw recording.
std::vector<int16_t> ReadSamples(const std::filesystem::path& path);
// Root mean square of the samples (0 for none).
double Rms(const std::vector<int16_t>& samples);

// ---- the main window ----

// The window's text for a key of the UI-text table.
inline QString Lang(const char* key) { return Cp1251ToQString(GetLangText(key)); }

// Runs the test program's tests with a QApplication on the offscreen
// platform, named applicationName when one is given.
int RunWindowTests(int argc, char** argv, const QString& applicationName = {});

// Each test runs in a program folder of its own and records the messages
// instead of showing them: whole (TMessage) or their texts (QString).
template <class Message>
class WindowTest : public ::testing::Test {
  static_assert(std::is_same_v<Message, TMessage> || std::is_same_v<Message, QString>);

 protected:
  // The folder is FreshTestFolder(prefix, separator).
  explicit WindowTest(std::string prefix, std::string separator = "-")
      : prefix_(std::move(prefix)), separator_(std::move(separator)) {}

  void SetUp() override {
    folder_ = FreshTestFolder(prefix_, separator_);
    SetProgramFolderForTesting(folder_.string());
    SetMessageRecorder([this](const TMessage& m) {
      if constexpr (std::is_same_v<Message, QString>)
        messages_.push_back(m.Text);
      else
        messages_.push_back(m);
    });
  }
  void TearDown() override {
    Close();
    TFormMain::SetupStepHook = nullptr;
    SetMessageRecorder(nullptr);
    SetProgramFolderForTesting("");
    std::filesystem::remove_all(folder_);
  }

  // Makes and shows the window.
  TFormMain* Open() {
    FormMain = new TFormMain();
    FormMain->show();
    QApplication::processEvents();
    return FormMain;
  }
  // Deletes the window and the speech wrapper made for it.
  virtual void Close() {
    delete FormMain;
    FormMain = nullptr;
    ownSpeech_.reset();
  }
  // The window's speech wrapper, made at the set-up step of the voices where
  // the window has none.
  void ProvideSpeech() {
    TFormMain::SetupStepHook = [this](int step) {
      if (step == 13 && FormMain->Speech == nullptr) {
        ownSpeech_ = std::make_unique<TSpeech>();
        FormMain->Speech = ownSpeech_.get();
        for (const std::string& name : ownSpeech_->VoiceNames)
          FormMain->FlatComboBoxVoice->addItem(Cp1251ToQString(name));
      }
    };
  }

  std::filesystem::path folder_;
  std::vector<Message> messages_;
  std::unique_ptr<TSpeech> ownSpeech_;

 private:
  std::string prefix_, separator_;
};

}  // namespace tovik_test
