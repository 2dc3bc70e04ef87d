// The voice's reader of SAPI XML markup, on any text the voice may be given
// (code page 1251, as the formatter hands it on).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/cp1251.h"
#include "speech/sapi_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sapi::ReadSapiXml(Cp1251ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}
