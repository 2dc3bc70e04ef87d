// Muldo's code-page detection of TXT and HTML input, on its own: the trigram
// scores of the five Cyrillic code pages over the file's bytes.
#include <cstddef>
#include <cstdint>

#include "input/byte_input.h"
#include "input/codepage_detect.h"
#include "fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!muldo::OpenInput(fuzzing::WriteInputFile(data, size, ".txt"))) return 0;
  muldo::DetectCodePage();
  muldo::CloseInput();
  return 0;
}
