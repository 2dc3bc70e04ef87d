// Muldo on Word documents (options vD zw): the own compound-file reader and the Word text,
// then joined, formatted and written as for every file of a run.
#include <cstddef>
#include <cstdint>

#include "format_detect.h"
#include "muldo_convert.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::StartMuldoRun();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ConvertMuldoBytes(data, size, ".doc", muldo::FORMAT_DOC);
  return 0;
}
