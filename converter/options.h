// The converter's one global option record, set from the command line.
#pragma once

#include <string_view>

namespace muldo {

// The line end of the output file (option e: "e0" gives LF, "e1" CR, "e2" CR LF).
enum EolMode : int {
  EOL_CR = 0,
  EOL_LF = 1,
  EOL_CRLF = 2,
};

// How the lines of the input become paragraphs (option za: A, F, P).
enum ParagraphType : int {
  PARAGRAPHS_AUTO = 0,        // joined unless the lines are mostly capitalised
  PARAGRAPHS_JOINED = 1,      // always joined
  PARAGRAPHS_EVERY_LINE = 2,  // every line a paragraph
};

struct ConvertOptionsRecord {
  int paraIndent = 5;
  EolMode eolMode = EOL_CRLF;
  int inputCodePage = 0;   // CodePage; 0 = detect
  int outputCodePage = 2;  // CodePage 1..5
  int rightMargin = 76;
  int maxEmptyLines = 2;
  int inputFormat = 0;       // InputFormat; 0 = detect
  bool outputToFile = true;  // false: the console (standard output)
  ParagraphType paragraphType = PARAGRAPHS_AUTO;
  int playSpacing = 0;
  bool autoIndent = true;
  bool deleteBak = false;
  bool centreAlways = false;
  bool detectHeadings = true;
  bool formatText = true;
  bool recurseDirs = false;
  bool raggedRight = false;
  bool htmlTitle = false;
  bool noWord = false;
  bool quietMode = false;
  bool squeezeEmptyLines = true;
  bool removeNbsp = false;
  bool formatPseudographics = false;
  bool footnotesAtEnd = false;
  bool pictureInfo = true;
  bool tableMarks = true;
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
