// The synthesiser: libespeak-ng behind one process-wide lock.
//
// libespeak-ng keeps its state in globals and is not thread-safe, so every
// call into it goes through EspeakEngine, which holds one mutex for the whole
// of each call. The library runs in synchronous mode: a synthesis call
// delivers its samples (16-bit mono at the engine's own rate, 22050 Hz)
// to the caller's sink before it returns, and the sink can stop it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::sapi {

// One installed espeak-ng voice.
struct EspeakVoiceInfo {
  std::string Name;        // "Russian"
  std::string Identifier;  // "zle/ru": what selects the voice
  std::string Language;    // "ru": the voice's first language
  int Gender = 0;          // 0 none, 1 male, 2 female
};

// Parameters of one synthesis call, in espeak-ng's own units.
struct EspeakProsody {
  int RateWpm = 175;  // words a minute; above 450 espeak-ng speeds up with its sonic stage
  int Pitch = 50;     // 0..100
  int Volume = 100;   // 0..200, 100 is normal
};

// Receives synthesised samples; returning false stops the synthesis.
using EspeakSink = std::function<bool(const int16_t* samples, size_t count)>;

enum class EspeakResult { Done, Stopped, Failed };

class EspeakEngine {
 public:
  // The one engine of the process, initialised on first use.
  // Throws ESpeechError when libespeak-ng or its data cannot be loaded.
  static EspeakEngine& Instance();

  int SampleRate() const { return SampleRate_; }

  // All installed voices in espeak-ng's order.
  std::vector<EspeakVoiceInfo> Voices();

  // Speaks UTF-8 text with the voice and prosody given. With
  // `phonemeInput` text inside [[ ]] is read as espeak-ng phoneme
  // mnemonics; with `endPause` the text ends with a sentence pause.
  EspeakResult Synthesize(const std::string& voiceId, std::string_view utf8Text, const EspeakProsody& prosody,
                          bool phonemeInput, bool endPause, const EspeakSink& sink);

  // The phoneme mnemonics of a text, each phoneme followed by `separator`
  // (stress marks stay in front of their vowel). Words are separated by
  // blanks.
  std::string TextToPhonemes(const std::string& voiceId, std::string_view utf8Text, char separator);

 private:
  EspeakEngine();
  bool SelectVoiceLocked(const std::string& voiceId);

  std::mutex Lock_;
  int SampleRate_ = 22050;
  std::string CurrentVoice_;
};

}  // namespace tovik::sapi
