// The harnesses hand their input to readers that open a file by name, as the
// programs do: the bytes go to one file per process in the temporary folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

// Writes the bytes as the whole file "input<extension>" in this process's own
// folder under $TMPDIR (or /tmp) and returns its path. The folder goes at exit.
const std::string& WriteInputFile(const uint8_t* data, std::size_t size, const std::string& extension);

// This process's own folder, with a trailing "/", created on first use.
const std::string& ScratchFolder();

// Sends standard output to /dev/null: the readers print their status and
// error texts there, and libFuzzer reports on standard error.
void SilenceStandardOutput();

}  // namespace fuzzing
