// The stress mark of the pronunciation dictionary.
//
// A ">" written against a word stresses the vowel it touches: the vowel
// right after it, or, when a consonant or the word's end follows, the vowel
// right before it ("з>амок" and "за>мок" both stress the first vowel). A
// mark that touches no vowel changes nothing and is not spoken. espeak-ng reads
// no stress marks in text, so such a word is given to it as phonemes: its
// own transcription of the word, with the stress moved onto that vowel (the
// vowel takes its full sound and the vowel that lost the stress is reduced).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tovik::sapi {

// Separator between the phonemes of a transcription (see EspeakEngine::TextToPhonemes).
constexpr char PhonemeSeparator = '\x01';

// The transcription of a word, phonemes separated by PhonemeSeparator; an
// empty text when there is none.
using PhonemesOf = std::function<std::string(const std::string& utf8Word)>;

// Moves the primary stress of `separatedPhonemes` (a transcription of
// `word`) onto the phoneme of the word's vowel number `vowelIndex` (from 0).
// Returns the phonemes as espeak-ng reads them between "[[" and "]]", or an
// empty text when the transcription does not fit the word.
std::string MoveStress(std::string_view separatedPhonemes, std::u16string_view word, int vowelIndex);

struct PreparedText {
  std::string Utf8;          // the text for the synthesiser
  bool HasPhonemes = false;  // it holds [[...]] phoneme input
};

// Turns text into the synthesiser's UTF-8, writing every word that carries
// a stress mark as phonemes. A ">" counts as a stress mark when a letter
// stands right before or after it; the mark itself is never spoken. Where
// the mark touches no vowel, or the stressed word cannot be transcribed, the
// word is spoken as written.
PreparedText PrepareText(std::u16string_view text, const PhonemesOf& phonemesOf);

}  // namespace tovik::sapi
