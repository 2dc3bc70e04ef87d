// Code-page detection: the share of impossible Russian letter trigrams in each
// of the five code pages decides, box-drawing runs that join count as good.
#include "input/codepage_detect.h"

#include <cstdlib>

#include "input/byte_input.h"

namespace muldo {

#include "input/codepage_detect_tables.inc"
#include "input/codepage_trigrams.inc"

const uint8_t BitMask[8] = {1, 2, 4, 8, 16, 32, 64, 128};

int TrigramTotals[6];
int TrigramErrors[6];

namespace {

// Letter numbers stay below this, so each fits five bits of the trigram index.
constexpr int kNoLetter = 32;
constexpr int kEnoughTrigrams = 10000;

bool InBoxRange(int cp, uint8_t b) {
  // These bounds match the 48 and 64 entries of the joint tables, so BoxJoints must test them
  // before it subtracts the base.
  if (cp == DOS) return b >= 0xB0 && b <= 0xDF;
  if (cp == KOI) return b >= 0x80 && b <= 0xBF;
  return false;
}

}  // namespace

int BoxJoints(int cp, uint8_t b) {
  if (!InBoxRange(cp, b)) return 0;
  return cp == DOS ? BoxJointsDos[b - 0xB0] : BoxJointsKoi[b - 0x80];
}

void ResetTrigramCounters() {
  for (int cp = 0; cp <= ISO; ++cp) {
    // Starting at 1 keeps the division in PickCodePage defined when nothing was scored; all ratios
    // are then 100 and WIN stays first.
    TrigramTotals[cp] = 1;
    TrigramErrors[cp] = 1;
  }
}

bool ScoreTrigram(int cp, uint8_t b1, uint8_t b2, uint8_t b3) {
  if (cp < WIN || cp > ISO || b1 < 0x80 || b2 < 0x80 || b3 < 0x80) return false;
  const uint8_t* letters = LetterIndex[cp - 1];
  int l1 = letters[b1 - 0x80], l2 = letters[b2 - 0x80], l3 = letters[b3 - 0x80];
  if (l1 < kNoLetter && l2 < kNoLetter && l3 < kNoLetter) {
    ++TrigramTotals[cp];
    // Letters 1, 2, 3 give n = 1091, which is bit 3 of byte 136.
    int n = (l1 * 32 + l2) * 32 + l3;
    if (!(TrigramBits[n / 8] & BitMask[n % 8])) ++TrigramErrors[cp];
    return TrigramTotals[cp] > kEnoughTrigrams;
  }
  if (InBoxRange(cp, b1) && InBoxRange(cp, b2) && InBoxRange(cp, b3)) {
    int j1 = BoxJoints(cp, b1), j2 = BoxJoints(cp, b2), j3 = BoxJoints(cp, b3);
    // The right joint of each byte must equal the left joint of the next: 11, 12, 20 join, 11, 20
    // do not.
    if (j1 % 10 == j2 / 10 && j2 % 10 == j3 / 10) {
      // Only the total grows, so joined boxes lower the error ratio.
      ++TrigramTotals[cp];
      return TrigramTotals[cp] > kEnoughTrigrams;
    }
  }
  return false;
}

CodePage PickCodePage() {
  struct Entry {
    int ratio, cp, total, errors;
  } e[5];
  for (int i = 0; i < 5; ++i) {
    int cp = WIN + i;
    // Whole percent, rounded down: 57 errors in 1000 give 5.
    e[i] = {TrigramErrors[cp] * 100 / TrigramTotals[cp], cp, TrigramTotals[cp], TrigramErrors[cp]};
  }
  for (int k = 0; k < 4; ++k)
    for (int l = k + 1; l < 5; ++l)
      if (e[l].ratio < e[k].ratio) {
        Entry t = e[k];
        e[k] = e[l];
        e[l] = t;
      }
  // Of two code pages within two percentage points, the one that counted more wins.
  if (std::abs(e[0].ratio - e[1].ratio) < 3 && e[0].total < e[1].total) {
    Entry t = e[0];
    e[0] = e[1];
    e[1] = t;
  }
  return static_cast<CodePage>(e[0].cp);
}

CodePage DetectCodePage() {
  ResetTrigramCounters();
  int b1 = 0, b2 = 0;
  for (int b3; (b3 = ReadByte()) != -1;) {
    // A byte below 0x80 breaks the run; five high bytes in a row give three overlapping trigrams.
    if (b1 >= 0x80 && b2 >= 0x80 && b3 >= 0x80) {
      bool enough = false;
      // No early exit here: all five code pages score the same trigram before reading stops.
      for (int cp = WIN; cp <= ISO; ++cp)
        if (ScoreTrigram(cp, static_cast<uint8_t>(b1), static_cast<uint8_t>(b2), static_cast<uint8_t>(b3)))
          enough = true;
      if (enough) break;
    }
    b1 = b2;
    b2 = b3;
  }
  return PickCodePage();
}

}  // namespace muldo
