// Speech markup: a block of the book turned into paragraphs of SAPI XML with
// the pronunciation dictionary applied, punctuation adjusted for the voice,
// capitals lowered and the voice of narration, dialogue and the author's
// remarks chosen for each part.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/cp1251.h"
#include "core/dictionary.h"
#include "core/cp1251_tables.h"
#include "core/regexpr.h"
#include "core/text_processor.h"

namespace tovik {

namespace {

const char kGreatPause[] = "<great pause />";

// Every occurrence of `from` replaced by `to`, left to right without overlap;
// the inserted text is not searched again.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  std::string out;
  std::size_t position = 0;
  for (std::size_t found = text.find(from); found != std::string::npos; found = text.find(from, position)) {
    out.append(text, position, found - position);
    out += to;
    position = found + from.size();
  }
  if (position == 0) return;
  out.append(text, position, std::string::npos);
  text.swap(out);
}

std::string Tag(const char* head, int32_t value) {
  return std::string(head) + "\"" + std::to_string(value) + "\"/> ";
}

// How far the dictionary may make a block grow: sixteen times its own
// length, and never less than a mebibyte. Real pronunciations are about as
// long as their texts; only entries that feed each other (a pronunciation
// holding the text of a later entry) come anywhere near this.
constexpr std::size_t kGrowthFactor = 16;
constexpr std::size_t kMinGrowthLimit = std::size_t(1) << 20;

// The number of times `from` occurs in text, left to right without overlap.
std::size_t CountOccurrences(const std::string& text, const std::string& from) {
  std::size_t count = 0;
  for (std::size_t found = text.find(from); found != std::string::npos;
       found = text.find(from, found + from.size()))
    ++count;
  return count;
}

// Dictionary entries, in list order: the text before the first "=" is
// replaced by the text after it, literally and case-sensitively. A text
// that an earlier entry had already is not applied again (texts are unique
// in a dictionary kept by the editor). A block that the entries would make
// grow beyond the limit raises EDictionaryGrowth before anything is built.
void ApplyDictionary(std::string& text, const std::vector<std::string>& dictionary) {
  const std::size_t limit = std::max(kMinGrowthLimit, text.size() * kGrowthFactor);
  std::unordered_set<std::string> applied;
  for (const std::string& entry : dictionary) {
    std::size_t equals = entry.find('=');
    if (equals == std::string::npos || equals < 2) continue;
    std::string key = entry.substr(0, equals);
    if (!applied.insert(key).second) continue;
    const std::string pronunciation = entry.substr(equals + 1);
    if (pronunciation.size() > key.size()) {
      const std::size_t count = CountOccurrences(text, key);
      const std::size_t grown = text.size() + count * (pronunciation.size() - key.size());
      if (count > 0 && grown > limit) throw EDictionaryGrowth(entry, limit);
    }
    ReplaceAll(text, key, pronunciation);
  }
}

void AdjustPunctuation(std::string& text) {
  ReplaceAll(text, "\xA0", " ");  // no-break space
  ReplaceAll(text, ",", " , ");
  ReplaceAll(text, ";", " , ");
  ReplaceAll(text, "(", " , ");
  ReplaceAll(text, ")", " , ");
  ReplaceAll(text, "\"", " ");
  ReplaceAll(text, "_", "");  // also the converter's closing rule
}

// Words in capitals of more than two characters (their trailing whitespace
// counted) are lowered and set off by a blank in front.
std::string LowerCapitals(const std::string& paragraph) {
  std::vector<std::string> words;
  SplitByRegExpr("\\s+", paragraph, words, true);
  std::string out;
  out.reserve(paragraph.size() + words.size());
  for (const std::string& word : words) {
    if (word.size() > 2 && Cp1251UpperCase(word) == word) {
      out += ' ';
      out += Cp1251LowerCase(word);
    } else {
      out += word;
    }
  }
  return out;
}

// A dialogue line: the spoken parts take the dialogue voice, the author's
// remarks between them the remark voice.
std::string TagDialogue(const std::string& paragraph, const std::vector<std::string>& tags) {
  std::vector<std::string> parts;
  SplitByRegExpr("(\\.|,|\\!|\\?|;|:)\\s*-+", paragraph, parts, true);
  std::string out = tags[0];
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string part = ReplaceByRegExpr("-*$", parts[i], " ", false);
    part = ReplaceByRegExpr("^\\s*-*", part, " ", false);
    out += i % 2 == 0 ? tags[2] : tags[3];
    out += part;
  }
  return out;
}

}  // namespace

std::vector<std::string> TTextProcessor::MakeVoiceTags() const {
  std::vector<std::string> tags;
  tags.push_back(Tag(" <SILENCE MSEC = ", Pause));
  tags.push_back(Tag(" <PITCH ABSMIDDLE = ", PitchRead) + Tag(" <VOLUME LEVEL = ", GainRead) +
                 Tag(" <RATE ABSSPEED = ", SpeedRead));
  tags.push_back(Tag(" <PITCH ABSMIDDLE = ", PitchDial) + Tag(" <VOLUME LEVEL = ", GainDial) +
                 Tag(" <RATE ABSSPEED = ", SpeedDial));
  tags.push_back(Tag(" <PITCH ABSMIDDLE = ", PitchNote) + Tag(" <VOLUME LEVEL = ", GainNote) +
                 Tag(" <RATE ABSSPEED = ", SpeedNote));
  return tags;
}

std::vector<std::string> TTextProcessor::FormatParagraphs(const std::string& blockText,
                                                          const std::vector<std::string>& dictionary) const {
  const std::vector<std::string> tags = MakeVoiceTags();
  std::string text = blockText;

  ApplyDictionary(text, dictionary);
  AdjustPunctuation(text);

  // Empty lines become great pauses.
  text = ReplaceByRegExpr("\\r\\n\\r\\n", text, std::string(kGreatPause) + "\r\n", false);

  // Segments end with a line end and the whitespace character after it; one
  // that starts with a digit or a capital (after optional dashes) opens a
  // paragraph, any other continues the paragraph before it.
  std::vector<std::string> segments;
  SplitByRegExpr("(\\r\\n\\s|\\r\\n\\t)", text, segments, true);
  std::vector<std::string> paragraphs{" "};
  TRegExpr paragraphStart(Utf8ToCp1251("^\\s*-*\\s*[0-9А-ЯA-Z]"));
  for (std::string& segment : segments) {
    if (paragraphStart.Exec(segment))
      paragraphs.push_back(std::move(segment));
    else
      paragraphs.back() += segment;
  }

  std::string pauses = "." + tags[0] + tags[0] + tags[0];
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    std::string p = LowerCapitals(paragraphs[i]);
    p = ReplaceByRegExpr("\\s{2,}", p, " ", false);
    if (MatchesRegExpr("^\\s*-", p))
      p = TagDialogue(p, tags);
    else
      p = tags[0] + tags[1] + p;
    ReplaceAll(p, "\r", " ");
    ReplaceAll(p, "\n", " ");
    if (i > 0 && !MatchesRegExpr("(\\.|,|\\!|\\?|;|-)\\s*(\\<great pause \\/\\>)*$", p))
      ReplaceAll(p, kGreatPause, pauses);
    paragraphs[i] = std::move(p);
  }
  return paragraphs;
}

std::string TTextProcessor::FormatBlockText(const std::string& text,
                                            const std::vector<std::string>& dictionary) const {
  std::string out;
  for (const std::string& paragraph : FormatParagraphs(text, dictionary)) out += paragraph;
  return out;
}

}  // namespace tovik
