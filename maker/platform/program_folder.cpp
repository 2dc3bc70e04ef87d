// The program folder, from the link /proc/self/exe.
#include "platform/program_folder.h"

#include <unistd.h>

#include <mutex>
#include <vector>

namespace tovik {

namespace {

std::mutex gLock;
std::string gOverride;

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder.push_back('/');
  return folder;
}

std::string ExecutableFolder() {
  // readlink adds no terminating zero and cuts a long path without saying so. A result that fills
  // the whole buffer may therefore be cut, so the buffer is doubled and the link read again.
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return "./";
    if (static_cast<std::size_t>(n) < buffer.size()) {
      std::string path(buffer.data(), static_cast<std::size_t>(n));
      std::size_t slash = path.rfind('/');
      // The slash is kept: "/opt/a/prog" gives "/opt/a/".
      return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string ProgramFolder() {
  {
    std::lock_guard<std::mutex> hold(gLock);
    if (!gOverride.empty()) return gOverride;
  }
  // Worked out once, on the first call that finds no override, and outside the lock, which guards
  // gOverride alone.
  static const std::string folder = ExecutableFolder();
  return folder;
}

void SetProgramFolderForTesting(const std::string& folder) {
  std::lock_guard<std::mutex> hold(gLock);
  gOverride = folder.empty() ? std::string() : WithSlash(folder);
}

}  // namespace tovik
