// Formatter steps on the characters of the text: narrowing to cp866 with the
// in-text marks, runs of two hyphens, the '^' join marks, the output code page
// and the non-breaking spaces.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "paragraph.h"

namespace muldo {

// Step 1: every paragraph's wideText becomes its cp866 narrowText; rules,
// footnote references and footnote starts are written out. Sets FirstFootnote.
void NarrowParagraphs(Document& doc);

// Step 2: every run of exactly two '-' becomes one.
void ShortenDoubleHyphens(Document& doc);

// Word forms that the join-mark resolution has found in the document, in the
// order found (joined and hyphenated forms in one list).
class FoundWordList {
 public:
  bool Contains(const std::string& word) const { return index_.count(word) != 0; }
  void Add(const std::string& word) {
    words_.push_back(word);
    index_.insert(word);
  }
  void Clear() {
    words_.clear();
    index_.clear();
  }
  const std::vector<std::string>& Words() const { return words_; }

 private:
  std::vector<std::string> words_;
  std::unordered_set<std::string> index_;
};

extern FoundWordList FoundWords;

// Step 3: each '^' left by the joining becomes 0x1F (the word is joined) when
// the joined form stands as a whole word somewhere in the document, else '-'
// when the hyphenated form does; else it stays and is counted in
// UnresolvedJoinCount.
void ResolveJoinMarks(Document& doc);

// 1 when word (cp866, NUL-terminated, not empty) occurs in text[0..textLength)
// as a whole word, compared through FoldTable; text[textLength] must be readable.
int FindWholeWord(const char* word, const char* text, int textLength);

// Step 6: byte 0x1F is removed and every other byte converted to outputCodePage.
void ConvertToOutputCodePage(Document& doc);

// Step 9: the output code page's non-breaking spaces become blanks.
void ReplaceNbsp(Document& doc);

}  // namespace muldo
