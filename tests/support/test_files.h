// Files and temporary folders for the test programs of both Muldo and Tovik
// (the programs share no code; their tests share these helpers): whole files,
// and folders under the system's temporary folder that a test makes afresh
// or throws away when it is done.
#pragma once

#include <filesystem>
#include <string>

namespace test_files {

// The whole file, empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Writes bytes as the whole file.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// The name of the test that is running, empty outside a test.
std::string CurrentTestName();

// An empty folder `name` under the system's temporary folder; whatever stood
// there is removed first.
std::filesystem::path FreshTempFolder(const std::string& name);

// A new folder "<prefix>XXXXXX" under the system's temporary folder, made by
// mkdtemp, so that folders of one prefix never meet (a test failure when it
// cannot be made).
std::filesystem::path UniqueTempFolder(const std::string& prefix);

// A folder that is removed, with everything in it, with the object.
class TempFolder {
 public:
  explicit TempFolder(std::filesystem::path path);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes the file name in the folder and returns its path.
  std::string File(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

}  // namespace test_files
