// Muldo's command line: one argument a line. The first decides quiet mode;
// option arguments are applied in turn and every other argument is taken as a
// file mask and matched against a few names, as the file search does. Then a
// small book (a copy in the harness's folder: with option zp the formatter
// writes its speaker list beside the book) is converted with the options in force. The own DOC reader stays
// on (option zw) so that no office program is started.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fstream>
#include <iterator>

#include "file_args.h"
#include "input/format_detect.h"
#include "fuzz_input_file.h"
#include "muldo_convert.h"
#include "options.h"

namespace {

const char* const kNames[] = {"book.txt", "Book.TXT", "shinel1251.txt", "a.b.c", "noext",
                              ".hidden",  "[x].htm",  "файл.rtf",       "readme"};

std::string bookPath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::StartMuldoRun();
  std::ifstream in(FUZZ_SOURCE_DIR "/converter/tests/fixtures/books/shinel1251.txt", std::ios::binary);
  const std::string book((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bookPath = fuzzing::WriteInputFile(reinterpret_cast<const uint8_t*>(book.data()), book.size(), ".txt");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> arguments;
  for (size_t start = 0; start <= input.size() && arguments.size() < 32;) {
    size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    arguments.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  fuzzing::ResetMuldoOptions();
  muldo::ConvertOptions.quietMode = muldo::IsQuietArgument(arguments[0]) ? 1 : 0;
  for (const std::string& argument : arguments) {
    if (muldo::IsOptionArgument(argument)) {
      muldo::ParseOptions(argument);
    } else {
      for (const char* name : kNames) muldo::MatchMask(argument, name);
    }
  }
  muldo::ConvertOptions.noWord = 1;
  fuzzing::ConvertMuldoFile(bookPath, muldo::ConvertOptions.inputFormat);
  return 0;
}
