// Tovik's FictionBook step: a book of any content through the program's own
// stylesheet (libxml2, libxslt), and the result in code page 1251 as the
// loader keeps it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/cp1251.h"
#include "core/fb2.h"
#include "fuzz_input_file.h"

using namespace tovik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string result;
  try {
    if (TransformFictionBook(fuzzing::WriteInputFile(data, size, ".fb2"),
                             FUZZ_SOURCE_DIR "/maker/data/FB2_2_txt.xml", result))
      Utf16ToCp1251(result);
  } catch (const EFictionBookError&) {
  }
  return 0;
}
