// Hard-wrapped, hyphenated versions of Russian prose, and the score of a
// conversion of such a text against the words it was made from.
//
// A text is read as one paragraph per non-blank line, taken through code page
// 1251 (the converter's input) and wrapped greedily at a fixed width; a word
// that does not fit is broken where the hyphenation patterns allow (the
// hyphen-ru patterns through libhyphen), or at its own hyphen. Every line end
// inside a paragraph is a seam, and the score tells how many seams came back
// exactly: the words on both sides whole, not glued, not split, with their own
// hyphens kept.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct _HyphenDict;

namespace dehyphenation {

// The hyphenation patterns (KOI8-R, lower case), loaded from a libhyphen file.
class Hyphenator {
 public:
  explicit Hyphenator(const std::string& patternFile = "/usr/share/hyphen/hyph_ru_RU.dic");
  ~Hyphenator();
  Hyphenator(const Hyphenator&) = delete;
  Hyphenator& operator=(const Hyphenator&) = delete;
  bool Loaded() const { return dict_ != nullptr; }

  // Break positions inside a run of letters: k means "after the k-th letter".
  // At least two letters stay on each side.
  std::vector<std::size_t> Breaks(const std::u32string& letters) const;

 private:
  _HyphenDict* dict_ = nullptr;
};

enum class Layout {
  Indented,    // first line of each paragraph indented by five blanks
  BlankLines,  // no indent, an empty line between paragraphs
};

enum class SeamKind {
  Space,      // the line ends between two words
  Break,      // a word broken, a hyphen added at the line end
  OwnHyphen,  // a hyphenated compound broken at its own hyphen
};

struct Seam {
  SeamKind kind;
  std::size_t word;  // index into WrappedText::words of the word before the line end
};

struct WrappedText {
  std::string text;                // UTF-8, lines ended by LF
  std::vector<std::string> words;  // the words of all paragraphs in order (UTF-8)
  std::vector<Seam> seams;
};

// The paragraphs of a UTF-8 text file: its non-blank lines, trimmed, each
// taken through code page 1251 as the converter will read it.
std::vector<std::string> ReadParagraphs(const std::string& path);

WrappedText HardWrap(const std::vector<std::string>& paragraphs, int width, Layout layout,
                     const Hyphenator& hyphenator);

std::string Utf8ToCp1251(const std::string& utf8);
std::string Cp1251ToUtf8(const std::string& cp1251);

// The text between the first and the last rule of "_" in the converter's
// console output (all of it when there are no rules).
std::string ConvertedBody(const std::string& output);

struct SeamScore {
  std::size_t seams[3] = {0, 0, 0};     // by SeamKind
  std::size_t restored[3] = {0, 0, 0};  // by SeamKind
  std::size_t HyphenSeams() const { return seams[1] + seams[2]; }
  std::size_t HyphenRestored() const { return restored[1] + restored[2]; }
  std::size_t AllSeams() const { return seams[0] + seams[1] + seams[2]; }
  std::size_t AllRestored() const { return restored[0] + restored[1] + restored[2]; }
  void Add(const SeamScore& other);
};

// Words that did not come back, for a look by hand: original and converted.
struct Miss {
  SeamKind kind;
  std::string expected;
  std::string found;
};

// Runs the converter on a code-page-1251 file with console output in code page
// 1251 ("-ZN -iW -oW -wC", then extraOptions); withEngine false makes the
// spelling engine unavailable (MULDO_SPELL_ENGINE set empty). Returns the
// converted text (UTF-8, the part between the rules); false when it cannot run.
bool Convert(const std::string& muldo, const std::string& path, bool withEngine,
             const std::vector<std::string>& extraOptions, std::string& convertedUtf8);

// Scores the converted text (UTF-8) against the wrapped text's words.
SeamScore Score(const WrappedText& wrapped, const std::string& convertedUtf8,
                std::vector<Miss>* misses = nullptr);

}  // namespace dehyphenation
