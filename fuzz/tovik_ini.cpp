// Tovik's INI file class on a Tovik.ini (and, through the language texts, a
// Tovik.lng) of any content: every setting read as the window's set-up reads
// it, every language text looked up, then every setting written back as the
// window's close writes it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ini_file.h"
#include "core/lang_text.h"
#include "core/settings.h"
#include "fuzz_input_file.h"

using namespace tovik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TIniFile ini(fuzzing::WriteInputFile(data, size, ".ini"));
  std::string values[settings::kKeys.size()];
  for (size_t i = 0; i < settings::kKeys.size(); ++i) {
    values[i] = ini.ReadString(settings::kSection, settings::kKeys[i], "0");
    ini.ReadInteger(settings::kSection, settings::kKeys[i], 0);
  }
  LanguageFile = &ini;
  for (const std::string& key : LangTextKeys()) GetLangText(key);
  LanguageFile = nullptr;
  try {
    for (size_t i = 0; i < settings::kKeys.size(); ++i)
      ini.WriteString(settings::kSection, settings::kKeys[i], values[i]);
    ini.WriteInteger(settings::kSection, "StartFrom", 1);
  } catch (const EIniFileError&) {
  }
  return 0;
}
