#include "speech/stress_mark.h"

#include <vector>

#include "core/cp1251.h"
#include "speech/espeak_engine.h"

namespace tovik::sapi {

namespace {

bool IsLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
         (c >= 0x00C0 && c <= 0x024F && c != 0x00D7 && c != 0x00F7) || (c >= 0x0400 && c <= 0x04FF);
}

char16_t LowerLetter(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 32);
  if (c == 0x0401) return 0x0451;  // Ё
  return c;
}

bool IsVowelLetter(char16_t c) {
  static constexpr std::u16string_view vowels = u"аеёиоуыэюяaeiouy";
  return vowels.find(LowerLetter(c)) != std::u16string_view::npos;
}

bool IsStressChar(char c) { return c == '\'' || c == ',' || c == '%' || c == '='; }

bool IsVowelChar(char c) {
  static constexpr std::string_view vowels = "aeiouyAEIOUVY@38&";
  return vowels.find(c) != std::string_view::npos;
}

// A phoneme that stands for a vowel letter: a vowel, or an iotated vowel
// such as "ja". Short linking vowels ("@-") belong to no letter.
bool IsVowelPhoneme(std::string_view p) {
  if (p.empty() || p.back() == '-') return false;
  if (IsVowelChar(p[0])) return true;
  return p.size() >= 2 && p[0] == 'j' && IsVowelChar(p[1]);
}

// The stressed sound of a vowel letter, for a phoneme that has lost its own.
std::string StressedSound(char16_t letter, const std::string& phoneme) {
  if (phoneme.size() >= 2 && phoneme[0] == 'j') return phoneme;  // iotated vowels keep their sound
  switch (LowerLetter(letter)) {
    case u'а':
    case u'я': return "a";
    case u'о': return "o";
    case u'у':
    case u'ю': return "u";
    case u'ы': return "y";
    case u'и': return "i";
    case u'э': return "E";
    case u'е': return "e";
    case u'ё': return "8";
    default: return phoneme;
  }
}

// The unstressed sound of a phoneme that loses the stress.
std::string ReducedSound(const std::string& phoneme) {
  if (phoneme == "o" || phoneme == "A") return phoneme == "o" ? "V" : "a";
  if (phoneme == "e" || phoneme == "8") return "I";
  if (phoneme == "E") return "E#";
  return phoneme;
}

}  // namespace

std::string MoveStress(std::string_view separatedPhonemes, std::u16string_view word, int vowelIndex) {
  // one word only: a blank would mean the engine read it as several
  if (separatedPhonemes.find(' ') != std::string_view::npos) return {};
  std::vector<std::string> phonemes;
  std::vector<bool> stressed;
  size_t start = 0;
  while (start <= separatedPhonemes.size()) {
    size_t end = separatedPhonemes.find(PhonemeSeparator, start);
    if (end == std::string_view::npos) end = separatedPhonemes.size();
    std::string p(separatedPhonemes.substr(start, end - start));
    start = end + 1;
    if (p.empty()) continue;
    // a switch to another language's phonemes cannot be reproduced
    if (p.find('(') != std::string::npos) return {};
    bool primary = false;
    while (!p.empty() && IsStressChar(p[0])) {
      primary = primary || p[0] == '\'';
      p.erase(0, 1);
    }
    if (p.empty()) continue;
    phonemes.push_back(std::move(p));
    stressed.push_back(primary);
  }
  std::vector<size_t> vowelPhonemes;
  for (size_t i = 0; i < phonemes.size(); ++i)
    if (IsVowelPhoneme(phonemes[i])) vowelPhonemes.push_back(i);
  std::vector<char16_t> vowelLetters;
  for (char16_t c : word)
    if (IsVowelLetter(c)) vowelLetters.push_back(c);
  if (vowelIndex < 0 || static_cast<size_t>(vowelIndex) >= vowelPhonemes.size()) return {};

  size_t target = vowelPhonemes[vowelIndex];
  bool matched = vowelPhonemes.size() == vowelLetters.size();
  for (size_t i = 0; i < phonemes.size(); ++i) {
    if (i == target) continue;
    if (stressed[i] && matched) phonemes[i] = ReducedSound(phonemes[i]);
  }
  // where the phonemes do not pair with the letters one by one, only the
  // stress moves; the sounds stay the engine's own
  if (matched) phonemes[target] = StressedSound(vowelLetters[vowelIndex], phonemes[target]);
  std::string result;
  for (size_t i = 0; i < phonemes.size(); ++i) {
    if (i == target) result += '\'';
    result += phonemes[i];
  }
  return result;
}

PreparedText PrepareText(std::u16string_view text, const PhonemesOf& phonemesOf) {
  PreparedText out;
  // pieces of the result: text as written, or phonemes in [[ ]]
  std::vector<std::pair<bool, std::string>> pieces;
  auto isWordChar = [&](size_t k) { return k < text.size() && (IsLetter(text[k]) || text[k] == u'>'); };
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    if (!isWordChar(i)) {
      while (j < text.size() && !isWordChar(j)) ++j;
      pieces.emplace_back(false, Utf16ToUtf8(text.substr(i, j - i)));
      i = j;
      continue;
    }
    while (isWordChar(j)) ++j;
    std::u16string_view word = text.substr(i, j - i);
    i = j;
    // the vowel a mark touches: the letter right after it when that is
    // a vowel, else (a consonant or the word's end follows) the letter
    // right before it when that is a vowel; the first mark that touches
    // a vowel counts
    std::u16string letters;
    bool marked = false;
    int vowelIndex = -1, vowels = 0;
    for (size_t k = 0; k < word.size(); ++k) {
      char16_t c = word[k];
      if (c != u'>') {
        letters += c;
        if (IsVowelLetter(c)) ++vowels;
        continue;
      }
      marked = true;
      if (vowelIndex >= 0) continue;
      size_t next = k + 1;
      while (next < word.size() && word[next] == u'>') ++next;
      bool beforeIsVowel = !letters.empty() && IsVowelLetter(letters.back());
      if (next < word.size() && IsVowelLetter(word[next]))
        vowelIndex = vowels;
      else if (beforeIsVowel)
        vowelIndex = vowels - 1;
    }
    if (letters.empty() || !marked) {  // no mark, or marks alone: text
      pieces.emplace_back(false, Utf16ToUtf8(word));
      continue;
    }
    std::string letters8 = Utf16ToUtf8(letters);
    std::string phonemes;
    if (vowelIndex >= 0 && phonemesOf) phonemes = MoveStress(phonemesOf(letters8), letters, vowelIndex);
    if (phonemes.empty()) {
      pieces.emplace_back(false, std::move(letters8));
    } else {
      pieces.emplace_back(true, "[[" + phonemes + "]]");
      out.HasPhonemes = true;
    }
  }
  for (auto& [isPhonemes, piece] : pieces) {
    if (isPhonemes || !out.HasPhonemes) {
      out.Utf8 += piece;
      continue;
    }
    // with phoneme input on, the book's own "[[" must stay text
    for (char c : piece) {
      out.Utf8 += c;
      if (c == '[') out.Utf8 += ' ';
    }
  }
  return out;
}

}  // namespace tovik::sapi
