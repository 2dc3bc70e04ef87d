// Tovik's speech-markup formatter: a loaded book text (code page 1251, as the
// converter returns it) cut into blocks, each block formatted into SAPI XML
// paragraphs with a small dictionary, then read by the voice's markup reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "core/text_processor.h"
#include "speech/sapi_xml.h"

using namespace tovik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  static const std::vector<std::string> kDictionary = {Utf8ToCp1251("Акакий=Ак+акий"),
                                                       Utf8ToCp1251("проспект=просп+ект"), "Mr.=mister"};

  TTextProcessor processor;
  processor.BlockLength = 1;
  // The lines as the loader keeps them: split at CR LF, LF or CR.
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string::npos) end = text.size();
    processor.Lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
    if (end < text.size() && text[end] == '\r' && begin < text.size() && text[begin] == '\n') ++begin;
  }
  processor.SplitIntoBlocks(true, true, "Block", "The end");
  for (size_t n = 1; n <= processor.Blocks.size(); ++n) {
    for (const std::string& paragraph :
         processor.FormatParagraphs(processor.GetBlock(static_cast<int32_t>(n)), kDictionary))
      sapi::ReadSapiXml(Cp1251ToUtf16(paragraph));
  }
  // The whole block as one text, as with "whole blocks" on.
  processor.FormatBlockText(text, kDictionary);
  return 0;
}
