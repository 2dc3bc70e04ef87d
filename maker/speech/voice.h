// The voice: a speaking queue over espeak-ng with the behaviour of a SAPI
// voice object that the rest of Tovik relies on.
//
//  - Speak queues a text (SAPI XML markup, or plain text) and, with
//    SVSFlagsAsync, returns at once; without it, it returns when that text
//    has been spoken. Texts are spoken one after another by the voice's own
//    worker thread.
//  - WaitUntilDone waits until everything queued has been spoken or skipped.
//  - Skip("Sentence", n) ends the sentence being spoken and skips the next
//    n - 1 of the same text; a large n ends the whole text. Texts queued
//    behind it are spoken as usual.
//  - Rate is the base rate, -10..10: the rate of text outside any ABSSPEED
//    tag of the markup (its relative SPEED tags add to it).
//  - The output is the default audio device, or a file stream. The first
//    text spoken after the output is set starts from the synthesiser's
//    first state, so what it sounds like does not depend on what was
//    spoken before: a block of a book set to its own file comes out the
//    same, to the byte, however often and after whatever it is spoken.
//
// Speak, WaitUntilDone, Skip and Status may be called from any thread at any
// time; the setters are meant for moments when nothing is being spoken
// (what is already queued keeps the voice, rate and output it was queued with).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "speech/speech_error.h"
#include "speech/wav_stream.h"

namespace tovik::sapi {

// Voice priorities.
constexpr int SVPNormal = 0;
constexpr int SVPAlert = 1;
constexpr int SVPOver = 2;

// Event interests and alert boundaries (kept; the voice raises no events).
constexpr int SVEWordBoundary = 32;
constexpr int SVEAllEvents = 33790;

// Flags of Speak.
constexpr int SVSFDefault = 0;
constexpr int SVSFlagsAsync = 1;
constexpr int SVSFIsXML = 8;
constexpr int SVSFIsNotXML = 16;

// Running states of SpVoiceStatus.
constexpr int SRSEDone = 1;
constexpr int SRSEIsSpeaking = 2;

// One installed voice.
class SpObjectToken {
 public:
  SpObjectToken(std::string id, std::u16string description,
                std::map<std::u16string, std::u16string> attributes);

  // The voice's identifier (espeak-ng's voice file name, "zle/ru").
  const std::string& Id() const { return Id_; }
  // Its description for display; the locale is ignored.
  std::u16string GetDescription(int32_t locale = 0) const;
  // An attribute ("Name", "Language", "Gender", "Vendor"), its name in
  // any case. Throws ESpeechError when the voice has no such attribute.
  std::u16string GetAttribute(std::u16string_view name) const;

 private:
  std::string Id_;
  std::u16string Description_;
  std::map<std::u16string, std::u16string> Attributes_;  // names in lower case
};

class SpObjectTokens {
 public:
  SpObjectTokens() = default;
  explicit SpObjectTokens(std::vector<std::shared_ptr<const SpObjectToken>> items)
      : Items_(std::move(items)) {}
  int32_t Count() const { return static_cast<int32_t>(Items_.size()); }
  // Throws ESpeechError(E_INVALIDARG) for an index out of range.
  std::shared_ptr<const SpObjectToken> Item(int32_t index) const;

 private:
  std::vector<std::shared_ptr<const SpObjectToken>> Items_;
};

struct SpVoiceStatus {
  uint32_t CurrentStreamNumber = 0;     // the text being spoken, 0 when idle
  uint32_t LastStreamNumberQueued = 0;  // the text queued last
  int32_t LastHResult = S_OK;           // result of the text finished last
  int RunningState = SRSEDone;
};

class AudioOut;

class SpVoice {
 public:
  // Starts the synthesiser. Throws ESpeechError when it cannot start.
  SpVoice();
  ~SpVoice();
  SpVoice(const SpVoice&) = delete;
  SpVoice& operator=(const SpVoice&) = delete;

  // Kept for callers that set them; they change nothing here.
  int32_t Priority = SVPNormal;
  int32_t EventInterests = 0;
  int32_t AlertBoundary = SVEWordBoundary;

  // The installed voices: Russian ones first, then the others in
  // espeak-ng's order. `required` ("Name=Russian;Language=ru") keeps only
  // the voices whose attributes have those values; an empty text keeps all.
  // `optional` is accepted and changes nothing.
  SpObjectTokens GetVoices(std::u16string_view required = u"", std::u16string_view optional = u"") const;

  std::shared_ptr<const SpObjectToken> Voice() const;
  void SetVoice(std::shared_ptr<const SpObjectToken> token);

  int32_t Rate() const;
  void SetRate(int32_t rate);  // held to -10..10

  // Null: the default audio device.
  std::shared_ptr<SpFileStream> AudioOutputStream() const;
  void SetAudioOutputStream(std::shared_ptr<SpFileStream> stream);

  // Queues a text; returns its stream number. Without SVSFlagsAsync waits
  // until it is spoken and throws ESpeechError when it could not be.
  // Without SVSFIsXML or SVSFIsNotXML a text is read as markup when it
  // begins with "<" (after blanks).
  uint32_t Speak(std::u16string_view text, int32_t flags = SVSFDefault);

  // True when everything queued has been spoken; false when the time-out
  // (milliseconds, -1 for none) ran out first.
  bool WaitUntilDone(int32_t msTimeout);

  // Skips `count` sentences of the text being spoken, the current one
  // included; returns how many were skipped. Only "Sentence" is known.
  int32_t Skip(std::u16string_view type, int32_t count);

  SpVoiceStatus Status() const;

 private:
  struct Item;
  void Worker();
  int32_t SpeakItem(Item& item);

  mutable std::mutex Lock_;
  std::condition_variable Wake_;             // the worker: something queued, or stop
  std::condition_variable Done_;             // waiters: an item finished
  std::deque<std::shared_ptr<Item>> Queue_;  // front: being spoken
  bool Speaking_ = false;
  bool Stop_ = false;
  std::atomic<bool> Abort_{false};
  int CurrentSentence_ = 0;
  int SkipTarget_ = -1;
  uint32_t NextStream_ = 1;
  uint32_t LastQueued_ = 0;
  int32_t LastHResult_ = S_OK;

  std::shared_ptr<const SpObjectToken> Voice_;
  int32_t Rate_ = 0;
  std::shared_ptr<SpFileStream> Output_;
  bool RenewNext_ = true;            // the next text queued starts the synthesiser afresh
  std::unique_ptr<AudioOut> Audio_;  // opened by the worker, kept open; Skip may flush it
  std::thread Thread_;
};

}  // namespace tovik::sapi
