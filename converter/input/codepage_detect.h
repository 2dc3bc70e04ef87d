// Code-page detection of TXT and HTML input: every run of three high bytes is
// scored as a Russian letter trigram in each of the five code pages.
#pragma once

#include <cstdint>

#include "input/codepage.h"

namespace muldo {

// Letter number 0..31 (а..я, ё as е) of bytes 0x80..0xFF, 32 for no letter;
// rows by CodePage - 1 (WIN, DOS, KOI, MAC, ISO).
extern const uint8_t LetterIndex[5][128];
// 32 x 32 x 32 bits: bit (l1*32+l2)*32+l3 set when the letters occur in that
// order inside Russian words. Bit n is bit n%8 of byte n/8.
extern const uint8_t TrigramBits[4096];
extern const uint8_t BitMask[8];
// Horizontal joints of the box-drawing bytes, two digits (left, right),
// 0 none, 1 single, 2 double; DOS for 0xB0..0xDF, KOI for 0x80..0xBF.
extern const uint8_t BoxJointsDos[48];
extern const uint8_t BoxJointsKoi[64];
// Joint code of byte b in cp; 0 outside the box-drawing range (and for WIN, MAC, ISO).
int BoxJoints(int cp, uint8_t b);

// Counters of the current detection, indexed by CodePage (index 0 unused).
extern int TrigramTotals[6];
extern int TrigramErrors[6];

// Clears the counters to 1 (DetectCodePage does this itself).
void ResetTrigramCounters();
// Scores one trigram of high bytes for cp (1..5); true when cp has counted more than 10,000.
bool ScoreTrigram(int cp, uint8_t b1, uint8_t b2, uint8_t b3);
// Decides from the counters (ratio, sort and tie-break) which code page wins.
CodePage PickCodePage();
// Reads the input from its current position (ReadByte) and returns the code page
// (WIN when there is nothing to judge). Leaves the input where it stopped.
CodePage DetectCodePage();

}  // namespace muldo
