// Muldo's road for one input file, as converter_main runs it for each file
// of the command line: the per-file reset, the reader of the file's format,
// the joining, the formatting and the writing (to /dev/null here).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

// The start-up of a run: work buffers, spellers and their self-test, the
// temporary folder, the default options in quiet mode, standard output
// silenced. Call once, from LLVMFuzzerInitialize.
void StartMuldoRun();

// The defaults of a run in quiet mode (ConvertOptions), with the own DOC
// reader (option zw): no office program is ever started.
void ResetMuldoOptions();

// Converts the file at path as converter_main's ConvertFile does; format is
// an InputFormat (FORMAT_DETECT: decided from the file's first bytes).
void ConvertMuldoFile(const std::string& path, int format);

// Writes the bytes to the harness's file with the given extension and converts it.
void ConvertMuldoBytes(const uint8_t* data, std::size_t size, const std::string& extension, int format);

}  // namespace fuzzing
