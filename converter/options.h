// The converter's one global option record, set from the command line.
#pragma once

#include <cstdint>
#include <string_view>

namespace muldo {

struct ConvertOptionsRecord {
  int paraIndent = 5;
  int eolMode = 2;         // 0 CR, 1 LF, 2 CR LF
  int inputCodePage = 0;   // CodePage; 0 = detect
  int outputCodePage = 2;  // CodePage 1..5
  int rightMargin = 76;
  int maxEmptyLines = 2;
  int inputFormat = 0;     // InputFormat; 0 = detect
  int outputToFile = 1;    // 0 = standard output
  int paragraphType = 0;   // 0 automatic, 1 always join, 2 every line a paragraph
  int playSpacing = 0;
  int autoIndent = 1;
  uint8_t deleteBak = 0;
  uint8_t centreAlways = 0;
  uint8_t detectHeadings = 1;
  uint8_t formatText = 1;
  uint8_t recurseDirs = 0;
  uint8_t raggedRight = 0;
  uint8_t htmlTitle = 0;
  uint8_t noWord = 0;
  uint8_t quietMode = 0;
  uint8_t squeezeEmptyLines = 1;
  uint8_t removeNbsp = 0;
  uint8_t formatPseudographics = 0;
  uint8_t footnotesAtEnd = 0;
  uint8_t pictureInfo = 1;
  uint8_t tableMarks = 1;
};

extern ConvertOptionsRecord ConvertOptions;

// The widest line the formatter can build: one paragraph's narrow text holds
// at most this many bytes, so a right margin or an indent beyond it could only
// pad lines with blanks. The options a and r are brought down to it.
constexpr int kMaxLineWidth = 32767;

// The first-line indent as the formatter and the writer use it: paraIndent,
// but never beyond the right margin.
inline int IndentWithinMargin(const ConvertOptionsRecord& o) {
  return o.paraIndent < o.rightMargin ? o.paraIndent : o.rightMargin;
}

// Fills the record with the defaults; quietMode keeps its value.
void SetDefaultOptions(ConvertOptionsRecord& options);
// Applies one whole option argument, including its leading "-" or "/",
// to ConvertOptions. Unknown characters are passed over; there are no errors.
void ParseOptions(std::string_view argument);

// True when a command-line argument is an option argument: it begins with
// "-", or it begins with "/", holds no other "/" and names no existing file
// or folder (so an absolute path is always a file argument).
bool IsOptionArgument(std::string_view argument);

// True when the first argument asks for quiet mode: an option argument whose
// first three characters are "-ZN" or "/ZN" (upper case exactly).
bool IsQuietArgument(std::string_view argument);

}  // namespace muldo
