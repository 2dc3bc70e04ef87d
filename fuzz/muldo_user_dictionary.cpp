// The speller's user word list (MULDO_CUSTOM_DICTIONARY) of any content: the
// Russian engine opens it over a small main dictionary, which adds its words
// to Hunspell and their letter pairs to the quick refusal, then the first
// lines of the list and a few fixed words are asked of it, as seams would.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input_file.h"
#include "spell_engine.h"

using namespace muldo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string kMainDictionary = FUZZ_SOURCE_DIR "/converter/tests/fixtures/dictionaries/koi8r";
  const std::string& words = fuzzing::WriteInputFile(data, size, ".txt");
  SpellEngine ru(1049, words.c_str(), nullptr, kMainDictionary.c_str());
  // "эксперт" and "кот" of the main dictionary (code page 1251), and a Latin word.
  for (const char* word : {"\xFD\xEA\xF1\xEF\xE5\xF0\xF2", "\xEA\xEE\xF2", "abc"}) ru.Check(word);
  // The list's own first lines, as the code page 1251 words a book would bring.
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  for (int line = 0; line < 8 && start < text.size(); ++line) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ru.Check(text.substr(start, end - start).c_str());
    start = end + 1;
  }
  return 0;
}
