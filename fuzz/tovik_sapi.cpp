// The voice's reading of the text it is given (code page 1251, as the
// formatter hands it on): the SAPI XML markup, then the stress marks of every
// text run, each marked word transcribed by espeak-ng's Russian voice.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/cp1251.h"
#include "speech/espeak_engine.h"
#include "speech/sapi_xml.h"
#include "speech/stress_mark.h"

using namespace tovik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const sapi::PhonemesOf kPhonemesOf = [](const std::string& word) {
    return sapi::EspeakEngine::Instance().TextToPhonemes("zle/ru", word, sapi::PhonemeSeparator);
  };
  for (const sapi::SpeechEvent& e :
       sapi::ReadSapiXml(Cp1251ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size)))) {
    if (e.Kind == sapi::SpeechEventKind::Text) sapi::PrepareText(e.Text, kPhonemesOf);
  }
  return 0;
}
