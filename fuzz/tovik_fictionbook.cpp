// Tovik's FictionBook step: a book of any content through the program's own
// stylesheet (libxml2, libxslt), as far as libxml2 recovers a book that is
// not well-formed, and the result in code page 1251 as the loader keeps it;
// a book the stylesheet cannot read without its binary elements, as the
// loader hands it on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/cp1251.h"
#include "core/fb2.h"
#include "fuzz_input_file.h"

using namespace tovik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string book = fuzzing::WriteInputFile(data, size, ".fb2");
  std::u16string result;
  try {
    if (TransformFictionBook(book, FUZZ_SOURCE_DIR "/maker/data/FB2_2_txt.xml", result)) {
      Utf16ToCp1251Folded(result);
    } else {
      std::string text;
      FictionBookWithoutPictures(book, text);
    }
  } catch (const EFictionBookError&) {
  }
  return 0;
}
