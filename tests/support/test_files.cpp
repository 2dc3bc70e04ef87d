/*
 * Lets tests read and write files byte for byte and work in temporary folders, which a TempFolder
 * object deletes, contents included, when it goes out of scope.
 */
#include "test_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace test_files {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string CurrentTestName() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info != nullptr ? info->name() : std::string();
}

fs::path FreshTempFolder(const std::string& name) {
  const fs::path folder = fs::temp_directory_path() / name;
  // A folder that does not exist is no error here, so the first run works like later ones, which
  // clear out earlier leftovers.
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

fs::path UniqueTempFolder(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
  // mkdtemp replaces the six X characters in place, so `pattern` then holds the created folder's
  // name.
  if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary folder " << pattern;
  return pattern;
}

TempFolder::TempFolder(fs::path path) : path_(std::move(path)) {}

TempFolder::~TempFolder() {
  // The error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string TempFolder::File(const std::string& name, const std::string& bytes) const {
  const fs::path p = path_ / name;
  WriteFile(p, bytes);
  return p.string();
}

}  // namespace test_files
