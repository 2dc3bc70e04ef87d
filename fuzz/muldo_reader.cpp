// Muldo on one input file, read by the reader of MULDO_FUZZ_FORMAT (an
// InputFormat; FORMAT_DETECT: the one the file's first bytes choose, as with
// the default options), then joined, formatted and written as for every file
// of a run. Built once per reader: muldo_txt, muldo_html, muldo_rtf,
// muldo_doc (the own reader, option zw) and muldo_detect.
#include <cstddef>
#include <cstdint>

#include "input/format_detect.h"
#include "muldo_convert.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::StartMuldoRun();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ConvertMuldoBytes(data, size, MULDO_FUZZ_EXTENSION, muldo::MULDO_FUZZ_FORMAT);
  return 0;
}
