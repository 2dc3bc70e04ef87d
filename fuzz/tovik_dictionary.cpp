// Tovik.dic of any content: loaded into the list as the window loads it
// (through its Qt list texts), searched as the dictionary tools search it,
// applied by the markup formatter to a short text, and saved again with the
// empty entries dropped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QString>

#include "core/cp1251.h"
#include "core/dictionary.h"
#include "core/regexpr.h"
#include "core/text_processor.h"
#include "fuzz_input_file.h"

using namespace tovik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> loaded;
  if (!LoadDictionaryFile(fuzzing::WriteInputFile(data, size, ".dic"), loaded)) return 0;
  std::vector<std::string> entries;
  entries.reserve(loaded.size());
  for (const std::string& entry : loaded) entries.push_back(QStringToCp1251(Cp1251ToQString(entry)));

  static const std::string kText = Utf8ToCp1251(
      "Акакий Акакиевич шёл по Невскому проспекту.\r\n - Что же, - сказал он, - пора!\r\n\r\n"
      " ГЛАВА ВТОРАЯ, в которой 1835 год.");
  for (const std::string& word : {Utf8ToCp1251("Акакий"), Utf8ToCp1251("проспекту"), std::string("a")}) {
    FindInDictionary(entries, word, true);
    try {
      FindInDictionary(entries, word, false);
    } catch (const ERegExpr&) {
    }
  }
  for (const std::string& entry : entries) {
    DictionaryEntryText(entry);
    DictionaryEntryPronunciation(entry);
  }
  TTextProcessor processor;
  processor.FormatBlockText(kText, entries);

  RemoveEmptyDictionaryEntries(entries);
  SaveDictionaryFile(fuzzing::ScratchFolder() + "saved.dic", entries);
  return 0;
}
