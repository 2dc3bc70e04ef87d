// Formatter steps that find the structure of a book in its text: headings
// (set apart by empty lines and, on request, centred) and the speaker names
// of a play (letter-spaced and listed in a ".pi" file beside the input).
// Both work on the cp866 narrow text, before the output code page.
#pragma once

#include <string>
#include <vector>

#include "paragraph.h"

namespace muldo {

// 0 when text equals word, both cp866 and NUL-terminated: leading blanks of
// both are skipped and word characters compared through FoldTable, so letter
// case and Latin look-alikes do not count. With allowStop not 0 the text may
// also end in one '.' after the word.
int SameHeading(const char* text, const char* word, int allowStop);

// Step 4 (detectHeadings on): paragraphs 1 to N-1 that are headings get
// ABZ_HEADING and empty lines before them, their successors one empty line;
// with centreAlways headings and short isolated paragraphs are centred.
void MarkHeadings(Document& doc);

// One speaker of a play and the number of paragraphs it opens.
struct DeLi {
  std::string speakerName;  // cp866
  int speakerCount = 1;
};

// The length in bytes of the speaker name that opens the paragraph with at
// most maxWords words before its '.' or '(', or 0 when it has none.
int FindSpeakerName(const Abzac& a, int maxWords);

// The name with a cp866 non-breaking space (0xFF) between the letters of
// every word and before a blank that follows a letter.
std::string LetterSpaceName(const std::string& name);

// The speaker list file of an input: its extension replaced by ".pi", or
// ".pi" appended when the name has none.
std::string SpeakerListPath(const std::string& inputPath);

// Step 5 (playSpacing not 0): counts the speaker names that open paragraphs,
// letter-spaces every name met more than once and writes the ".pi" list
// beside InputPath. Returns the list, in the order first met.
std::vector<DeLi> SpacePlaySpeakers(Document& doc);

}  // namespace muldo
