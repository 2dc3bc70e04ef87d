// Process-wide state of one Muldo run and the per-file report values.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

namespace muldo {

extern volatile std::sig_atomic_t StopRequested;

// Per-file report values, reset before each file.
extern uint8_t PictureSeen;
extern uint8_t TableSeen;
extern int UnresolvedJoinCount;
extern uint8_t HtmlClosed;
extern int FirstFootnote;

// Temporary folder with a trailing "/".
extern std::string TempDir;

}  // namespace muldo
