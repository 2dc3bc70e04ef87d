// Reader of SAPI XML speech markup.
//
// Turns a marked-up text into a sequence of events: runs of text, each with
// the rate, pitch and volume in force, and silences. The reader is lenient:
//  - SILENCE (MSEC), PITCH (ABSMIDDLE, MIDDLE), VOLUME (LEVEL) and RATE
//    (ABSSPEED, SPEED) are understood, their names in any case. An empty tag
//    changes the rest of the element it stands in; a tag with content changes
//    only its content. Rates and pitches are held to -10..10, volumes to 0..100.
//    An ABSSPEED rate is absolute: within its scope the voice's base rate no
//    longer counts; SPEED changes the rate in force.
//  - Every other well-formed tag, comment or processing instruction is
//    skipped; an element's end closes it and everything opened inside it.
//  - A "<" or "&" that does not open well-formed markup is text, so no text
//    is ever dropped. "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" and numeric
//    references are read as their characters.
//  - The formatter's paragraph mark "<great pause />" counts as a blank.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovik::sapi {

constexpr int MinRate = -10, MaxRate = 10;
constexpr int MinPitch = -10, MaxPitch = 10;
constexpr int MinVolume = 0, MaxVolume = 100;

struct ProsodyState {
  int Rate = 0;                 // -10..10, added to the voice's base rate unless absolute
  bool RateIsAbsolute = false;  // set by ABSSPEED: the base rate does not count
  int Pitch = 0;                // -10..10
  int Volume = 100;             // 0..100, percent of full volume
  bool operator==(const ProsodyState&) const = default;
};

enum class SpeechEventKind { Text, Silence };

struct SpeechEvent {
  SpeechEventKind Kind = SpeechEventKind::Text;
  std::u16string Text;  // Text: what to speak
  ProsodyState State;   // Text: prosody in force
  int SilenceMs = 0;    // Silence: its length
};

// Reads marked-up text. Adjacent text with the same prosody forms one event;
// an empty text gives no event.
std::vector<SpeechEvent> ReadSapiXml(std::u16string_view markup);

// The whole text as one text event with the default prosody (no markup).
std::vector<SpeechEvent> ReadPlainText(std::u16string_view text);

}  // namespace tovik::sapi
