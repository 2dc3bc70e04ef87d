// Proper names: capitalised words inside sentences, collected from every
// block of the book for the pronunciation dictionary.
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "core/dictionary.h"
#include "core/lang_text.h"
#include "core/regexpr.h"
#include "core/text_processor.h"

namespace tovik {

std::vector<std::string> TTextProcessor::FindPropers(const TProperSearchReport* report) const {
  auto status = [report](const char* key) {
    if (report && report->Status) report->Status(GetLangText(key));
  };
  auto progress = [report](int block, int count) {
    if (report && report->Progress) report->Progress(block, count);
  };

  std::vector<std::string> names;
  status("FindingPropers");
  const int count = static_cast<int>(Blocks.size());
  progress(-1, count);

  // A capitalised word of two or more characters after a letter and
  // whitespace; the letter and the whitespace go with the match.
  TRegExpr mark(Utf8ToCp1251("[A-Za-zА-Яа-я]\\s+([A-ZА-Я][0-9a-zа-яA-ZА-Я]+)"));
  for (int k = 0; k < count; ++k) {
    progress(k, count);
    const std::string marked = mark.Replace(Blocks[k], "<Proper>$1</Proper>", true);
    std::vector<std::string> segments;
    SplitByRegExpr("<Proper>", marked, segments, true);
    for (const std::string& segment : segments) {
      int end = PosFrom("</Proper>", segment, 0);
      AddProperName(names, end > 0 ? segment.substr(0, static_cast<std::size_t>(end - 1)) : std::string());
    }
  }

  progress(-1, count);
  status("FoundPropers");
  return names;
}

}  // namespace tovik
