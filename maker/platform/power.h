// Powering the computer off at the end of a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovik {

// Request flags, as the pipeline passes them (power off + force = 12).
enum : uint32_t {
  ShutDownLogOff = 0,
  ShutDownShutDown = 1,
  ShutDownReboot = 2,
  ShutDownForce = 4,
  ShutDownPowerOff = 8,
};

// The command run for a request: the one given by SetPowerOffCommand, else
// the words of $TOVIK_POWEROFF_COMMAND (split at blanks, no shell), else
// "systemctl poweroff" ("systemctl reboot" for a reboot request). Empty for
// a request that has no command (log off alone).
std::vector<std::string> PowerOffCommand(uint32_t flags);

// Sets the command from a setting; an empty vector goes back to the default.
void SetPowerOffCommand(const std::vector<std::string>& command);

// Runs the command for the flags; true when it started and exited with 0.
bool ShutDownComputer(uint32_t flags);

}  // namespace tovik
