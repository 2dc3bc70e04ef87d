/*
 * Gives the process one scratch folder, made on first use and removed at exit, and one file per
 * extension in it. Each call of WriteInputFile overwrites the previous input of that extension,
 * and a failed open, write or close aborts the process.
 */
#include "fuzz_input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace fuzzing {

namespace {

void RemoveScratchFolder() {
  // With the error_code overload a failed removal does not throw; an exception leaving an exit
  // handler would end in std::terminate.
  std::error_code ignored;
  std::filesystem::remove_all(ScratchFolder(), ignored);
}

}  // namespace

const std::string& ScratchFolder() {
  // Never freed: the exit handler that removes the folder still needs it.
  static const std::string& folder = *new std::string([] {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = (tmp && *tmp) ? tmp : "/tmp";
    if (dir.back() != '/') dir += '/';
    dir += "tovik_muldo_fuzz_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(dir);
    std::atexit(RemoveScratchFolder);
    return dir;
  }());
  return folder;
}

const std::string& WriteInputFile(const uint8_t* data, std::size_t size, const std::string& extension) {
  static std::map<std::string, std::string> paths;
  std::string& path = paths[extension];
  if (path.empty()) path = ScratchFolder() + "input" + extension;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();  // the harness cannot work without its file
  if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  if (std::fclose(f) != 0) std::abort();
  return path;
}

void SilenceStandardOutput() {
  // Text still buffered goes to the old output before the descriptor is replaced.
  std::fflush(stdout);
  const int fd = ::open("/dev/null", O_WRONLY);
  if (fd >= 0) {
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
  }
}

}  // namespace fuzzing
