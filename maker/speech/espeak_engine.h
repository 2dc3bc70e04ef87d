// The synthesiser: libespeak-ng behind one process-wide lock.
//
// libespeak-ng keeps its state in globals and is not thread-safe, so every
// call into it goes through EspeakEngine, which holds one mutex for the whole
// of each call. The library runs in synchronous mode: a synthesis call
// delivers its samples (16-bit mono at the engine's own rate, 22050 Hz)
// to the caller's sink before it returns, and the sink can stop it.
//
// What one synthesis leaves in the library's globals shapes the next one
// (the phase of the voice's pitch flutter, its noise source), and no call of
// the library sets them back. So the engine speaks with a private copy of the
// library, loaded from its file as a library of its own, and Renew puts a
// fresh copy in its place: the same texts spoken after a Renew give the same
// samples whatever was spoken before. Where no private copy can be loaded
// the engine speaks with the library the program is linked with, and Renew
// changes nothing.
//
// Rates above the fastest of espeak-ng's usual mode are spoken at that rate
// and sped up by a time-stretching stage of our own (libsonic, the library
// espeak-ng's own fast mode uses), so that every faster rate is shorter: the
// library's fast mode starts from slower speech, and at its first rates a
// text comes out longer than just below them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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

// The fastest rate of espeak-ng's usual mode, in words a minute.
constexpr int EspeakFastestUsualRate = 449;

// Parameters of one synthesis call, in espeak-ng's own units.
struct EspeakProsody {
  int RateWpm = 175;  // words a minute; above EspeakFastestUsualRate the time-stretching stage speeds up
  int Pitch = 50;     // 0..100
  int Volume = 100;   // 0..200, 100 is normal
};

// Receives synthesised samples; returning false stops the synthesis.
using EspeakSink = std::function<bool(const int16_t* samples, size_t count)>;

enum class EspeakResult { Done, Stopped, Failed };

class EspeakLibrary;
class SpeedStage;

class EspeakEngine {
 public:
  // The one engine of the process, initialised on first use.
  // Throws ESpeechError when libespeak-ng or its data cannot be loaded.
  static EspeakEngine& Instance();
  ~EspeakEngine();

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

  // Starts the synthesiser afresh, as it was before its first synthesis.
  // True when it did; false when it speaks with the linked library, whose
  // state stays.
  bool Renew();

 private:
  EspeakEngine();
  bool SelectVoiceLocked(const std::string& voiceId);

  std::mutex Lock_;
  int SampleRate_ = 22050;
  std::string CurrentVoice_;
  std::unique_ptr<EspeakLibrary> Library_;
};

}  // namespace tovik::sapi
