// Power-off through the system's service manager (or the command the user
// configured), run from an argument vector.
#include "platform/power.h"

#include "platform/process.h"

#include <cstdlib>
#include <sstream>

namespace tovik {

namespace {

std::vector<std::string>& ConfiguredCommand() {
  static std::vector<std::string> command;
  return command;
}

}  // namespace

void SetPowerOffCommand(const std::vector<std::string>& command) { ConfiguredCommand() = command; }

std::vector<std::string> PowerOffCommand(uint32_t flags) {
  // Force only modifies another request: 4 alone yields no command, while 12 (8 + 4) goes on.
  if ((flags & (ShutDownShutDown | ShutDownReboot | ShutDownPowerOff)) == 0) return {};
  // A configured command serves reboot and power-off requests alike.
  if (!ConfiguredCommand().empty()) return ConfiguredCommand();
  if (const char* env = std::getenv("TOVIK_POWEROFF_COMMAND")) {
    std::vector<std::string> words;
    std::istringstream in(env);
    for (std::string word; in >> word;) words.push_back(word);
    // A variable that is set but blank falls through to the defaults.
    if (!words.empty()) return words;
  }
  // Power-off wins over reboot: 10 (8 + 2) gives poweroff, 6 (4 + 2) gives reboot.
  if ((flags & ShutDownReboot) && !(flags & ShutDownPowerOff)) return {"systemctl", "reboot"};
  return {"systemctl", "poweroff"};
}

bool ShutDownComputer(uint32_t flags) {
  const std::vector<std::string> command = PowerOffCommand(flags);
  if (command.empty()) return false;
  int exitCode = -1;
  if (!RunProgram(command, TProcessMessages(), &exitCode)) return false;
  // RunProgram also returns true when the wait was given up, leaving -1 here, so the exit code
  // decides.
  return exitCode == 0;
}

}  // namespace tovik
