#include "speech/voice.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <espeak-ng/speak_lib.h>

#include "core/cp1251.h"
#include "speech/audio_out.h"
#include "speech/espeak_engine.h"
#include "speech/sapi_xml.h"
#include "speech/stress_mark.h"

namespace tovik::sapi {

namespace {

std::u16string LowerAscii(std::u16string_view s) {
  std::u16string r(s);
  for (char16_t& c : r)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return r;
}

std::u16string Trim(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == u' ' || s[b] == u'\t')) ++b;
  while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t')) --e;
  return std::u16string(s.substr(b, e - b));
}

// The no-break space (0xA0) counts as a blank too, so a sentence can end before one.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0; }

bool IsSentenceEnd(char16_t c) { return c == u'.' || c == u'!' || c == u'?' || c == 0x2026; }

// The rate of the voice in espeak-ng's words a minute. Faster than normal,
// each step is 3^(1/10) times the one below, as a SAPI voice has it: 10 is
// three times espeak-ng's normal rate (rates above the fastest of its usual
// mode are sped up by the engine's own stage). Slower than normal, the steps
// are spread evenly down to the slowest espeak-ng speaks: it takes rates
// down to espeakRATE_MINIMUM (80), but its Russian voice speaks no slower
// below 88 words a minute (other voices below about 85).
int RateToWpm(int rate) {
  rate = std::clamp(rate, MinRate, MaxRate);
  constexpr double slowest = 88, normal = espeakRATE_NORMAL;
  double wpm = rate < 0 ? normal + (normal - slowest) * rate / -MinRate
                        : normal * std::pow(3.0, static_cast<double>(rate) / MaxRate);
  return static_cast<int>(std::lround(wpm));
}

EspeakProsody ToEspeak(const ProsodyState& state, int baseRate) {
  EspeakProsody p;
  // a rate set by ABSSPEED holds on its own; other text is spoken at the
  // base rate changed by the markup's relative rates
  p.RateWpm = RateToWpm(state.RateIsAbsolute ? state.Rate : baseRate + state.Rate);
  p.Pitch = 50 + 5 * std::clamp(state.Pitch, MinPitch, MaxPitch);
  p.Volume = std::clamp(state.Volume, MinVolume, MaxVolume);
  return p;
}

}  // namespace

// ---- tokens -----------------------------------------------------------------

SpObjectToken::SpObjectToken(std::string id, std::u16string description,
                             std::map<std::u16string, std::u16string> attributes)
    : Id_(std::move(id)), Description_(std::move(description)) {
  for (auto& [name, value] : attributes) Attributes_[LowerAscii(name)] = value;
}

std::u16string SpObjectToken::GetDescription(int32_t /*locale*/) const { return Description_; }

std::u16string SpObjectToken::GetAttribute(std::u16string_view name) const {
  auto it = Attributes_.find(LowerAscii(name));
  if (it == Attributes_.end())
    throw ESpeechError(SPERR_NOT_FOUND, "У голоса нет свойства " + Utf16ToUtf8(name));
  return it->second;
}

std::shared_ptr<const SpObjectToken> SpObjectTokens::Item(int32_t index) const {
  if (index < 0 || index >= Count())
    throw ESpeechError(E_INVALIDARG, "Нет голоса с номером " + std::to_string(index));
  return Items_[static_cast<size_t>(index)];
}

// ---- the queue --------------------------------------------------------------

// One piece of a queued text: text of one prosody within one sentence, or a
// silence. Sentences are counted from 0 within the text.
struct SpeakUnit {
  bool IsSilence = false;
  int SilenceMs = 0;
  std::u16string Text;
  ProsodyState State;
  int Sentence = 0;
  bool EndsSentence = false;
};

struct SpVoice::Item {
  uint32_t Stream = 0;
  std::vector<SpeakUnit> Units;
  int SentenceCount = 0;
  std::shared_ptr<const SpObjectToken> Voice;
  int BaseRate = 0;
  std::shared_ptr<SpFileStream> Output;
  bool Renew = false;  // the synthesiser starts afresh for this text
  bool Finished = false;
  int32_t Result = S_OK;
};

namespace {

// Cuts the events into units, a sentence ending after ".", "!", "?" or "…"
// and the blanks that follow them.
std::vector<SpeakUnit> PlanUnits(const std::vector<SpeechEvent>& events, int* sentenceCount) {
  std::vector<SpeakUnit> units;
  int sentence = 0;
  bool sentenceHasText = false;
  for (const SpeechEvent& e : events) {
    if (e.Kind == SpeechEventKind::Silence) {
      SpeakUnit u;
      u.IsSilence = true;
      u.SilenceMs = e.SilenceMs;
      u.Sentence = sentence;
      units.push_back(std::move(u));
      continue;
    }
    const std::u16string& t = e.Text;
    size_t start = 0;
    while (start < t.size()) {
      size_t i = start;
      size_t cut = t.size();
      bool ends = false;
      for (; i < t.size(); ++i) {
        if (!IsSentenceEnd(t[i])) continue;
        size_t j = i;
        while (j < t.size() && IsSentenceEnd(t[j])) ++j;
        if (j == t.size() || IsBlank(t[j])) {
          while (j < t.size() && IsBlank(t[j])) ++j;
          cut = j;
          ends = true;
          break;
        }
        i = j;
      }
      SpeakUnit u;
      u.Text = t.substr(start, cut - start);
      u.State = e.State;
      u.Sentence = sentence;
      u.EndsSentence = ends;
      bool blank = std::all_of(u.Text.begin(), u.Text.end(), IsBlank);
      if (!blank) {
        units.push_back(std::move(u));
        sentenceHasText = true;
      }
      if (ends && sentenceHasText) {
        ++sentence;
        sentenceHasText = false;
      }
      start = cut;
    }
  }
  *sentenceCount = sentence + (sentenceHasText ? 1 : 0);
  if (!units.empty()) *sentenceCount = std::max(*sentenceCount, units.back().Sentence + 1);
  // the last text of an item ends with a sentence pause
  for (auto it = units.rbegin(); it != units.rend(); ++it) {
    if (!it->IsSilence) {
      it->EndsSentence = true;
      break;
    }
  }
  return units;
}

}  // namespace

// ---- the voice --------------------------------------------------------------

SpVoice::SpVoice() : Audio_(std::make_unique<AudioOut>()) {
  EspeakEngine::Instance();  // fails here when the synthesiser cannot start
  SpObjectTokens voices = GetVoices();
  if (voices.Count() > 0) Voice_ = voices.Item(0);
  Thread_ = std::thread([this] { Worker(); });
}

SpVoice::~SpVoice() {
  {
    std::lock_guard<std::mutex> guard(Lock_);
    Stop_ = true;
    if (!Queue_.empty()) SkipTarget_ = Queue_.front()->SentenceCount;
    Abort_ = true;
  }
  Wake_.notify_all();
  if (Thread_.joinable()) Thread_.join();
}

SpObjectTokens SpVoice::GetVoices(std::u16string_view required, std::u16string_view /*optional*/) const {
  std::vector<EspeakVoiceInfo> infos = EspeakEngine::Instance().Voices();
  std::stable_partition(infos.begin(), infos.end(), [](const EspeakVoiceInfo& v) {
    return v.Language == "ru" || v.Language.rfind("ru-", 0) == 0;
  });
  // required attributes: "Name=Value;Name=Value"
  std::vector<std::pair<std::u16string, std::u16string>> wanted;
  size_t pos = 0;
  while (pos < required.size()) {
    size_t end = required.find(u';', pos);
    if (end == std::u16string_view::npos) end = required.size();
    std::u16string_view part = required.substr(pos, end - pos);
    pos = end + 1;
    size_t eq = part.find(u'=');
    std::u16string name = Trim(part.substr(0, eq));
    if (name.empty()) continue;
    wanted.emplace_back(LowerAscii(name),
                        eq == std::u16string_view::npos ? u"" : LowerAscii(Trim(part.substr(eq + 1))));
  }
  std::vector<std::shared_ptr<const SpObjectToken>> tokens;
  for (const EspeakVoiceInfo& v : infos) {
    std::u16string name = Utf8ToUtf16(v.Name);
    std::u16string language = Utf8ToUtf16(v.Language);
    std::map<std::u16string, std::u16string> attributes{{u"Name", name},
                                                        {u"Language", language},
                                                        {u"Gender", v.Gender == 2   ? u"Female"
                                                                    : v.Gender == 1 ? u"Male"
                                                                                    : u""},
                                                        {u"Vendor", u"eSpeak NG"}};
    auto token =
        std::make_shared<const SpObjectToken>(v.Identifier, name + u" (" + language + u")", attributes);
    bool ok = true;
    for (const auto& [attr, value] : wanted) {
      try {
        if (LowerAscii(token->GetAttribute(attr)) != value) ok = false;
      } catch (const ESpeechError&) {
        ok = false;
      }
    }
    if (ok) tokens.push_back(std::move(token));
  }
  return SpObjectTokens(std::move(tokens));
}

std::shared_ptr<const SpObjectToken> SpVoice::Voice() const {
  std::lock_guard<std::mutex> guard(Lock_);
  return Voice_;
}

void SpVoice::SetVoice(std::shared_ptr<const SpObjectToken> token) {
  if (!token) throw ESpeechError(E_INVALIDARG, "Голос не указан");
  std::lock_guard<std::mutex> guard(Lock_);
  Voice_ = std::move(token);
}

int32_t SpVoice::Rate() const {
  std::lock_guard<std::mutex> guard(Lock_);
  return Rate_;
}

void SpVoice::SetRate(int32_t rate) {
  std::lock_guard<std::mutex> guard(Lock_);
  Rate_ = std::clamp<int32_t>(rate, MinRate, MaxRate);
}

std::shared_ptr<SpFileStream> SpVoice::AudioOutputStream() const {
  std::lock_guard<std::mutex> guard(Lock_);
  return Output_;
}

void SpVoice::SetAudioOutputStream(std::shared_ptr<SpFileStream> stream) {
  std::lock_guard<std::mutex> guard(Lock_);
  Output_ = std::move(stream);
  RenewNext_ = true;
}

uint32_t SpVoice::Speak(std::u16string_view text, int32_t flags) {
  bool xml;
  if (flags & SVSFIsXML) {
    xml = true;
  } else if (flags & SVSFIsNotXML) {
    xml = false;
  } else {
    size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) ++first;
    xml = first < text.size() && text[first] == u'<';
  }
  auto item = std::make_shared<Item>();
  item->Units = PlanUnits(xml ? ReadSapiXml(text) : ReadPlainText(text), &item->SentenceCount);

  std::unique_lock<std::mutex> lock(Lock_);
  if (!Voice_) throw ESpeechError(SPERR_NOT_FOUND, "Не установлен ни один голос espeak-ng");
  item->Stream = NextStream_++;
  item->Voice = Voice_;
  item->BaseRate = Rate_;
  item->Output = Output_;
  item->Renew = RenewNext_;
  RenewNext_ = false;
  LastQueued_ = item->Stream;
  Queue_.push_back(item);
  Wake_.notify_all();
  if (!(flags & SVSFlagsAsync)) {
    Done_.wait(lock, [&] { return item->Finished; });
    if (item->Result < 0) throw ESpeechError(item->Result, MessageOfResult(item->Result));
  }
  return item->Stream;
}

bool SpVoice::WaitUntilDone(int32_t msTimeout) {
  std::unique_lock<std::mutex> lock(Lock_);
  auto idle = [&] { return Queue_.empty(); };
  if (msTimeout < 0) {
    Done_.wait(lock, idle);
    return true;
  }
  return Done_.wait_for(lock, std::chrono::milliseconds(msTimeout), idle);
}

int32_t SpVoice::Skip(std::u16string_view type, int32_t count) {
  if (LowerAscii(type) != u"sentence")
    throw ESpeechError(E_INVALIDARG, "Пропускать можно только предложения");
  std::lock_guard<std::mutex> guard(Lock_);
  if (Queue_.empty() || count <= 0) return 0;
  const Item& item = *Queue_.front();
  // a text queued but not begun yet is skipped from its start
  int from = Speaking_ ? (SkipTarget_ >= 0 ? SkipTarget_ : CurrentSentence_) : 0;
  int target = static_cast<int>(std::min<int64_t>(int64_t{from} + count, item.SentenceCount));
  if (target <= from) return 0;
  SkipTarget_ = target;
  if (!Speaking_) CurrentSentence_ = 0;
  Abort_ = true;
  // cut off what the audio device still holds, and a write that waits for it
  if (Speaking_ && item.Output == nullptr) Audio_->Flush();
  return target - from;
}

SpVoiceStatus SpVoice::Status() const {
  std::lock_guard<std::mutex> guard(Lock_);
  SpVoiceStatus s;
  s.CurrentStreamNumber = Queue_.empty() ? 0 : Queue_.front()->Stream;
  s.LastStreamNumberQueued = LastQueued_;
  s.LastHResult = LastHResult_;
  s.RunningState = Queue_.empty() ? SRSEDone : SRSEIsSpeaking;
  return s;
}

void SpVoice::Worker() {
  std::unique_lock<std::mutex> lock(Lock_);
  for (;;) {
    Wake_.wait(lock, [&] { return Stop_ || !Queue_.empty(); });
    if (Stop_) break;
    std::shared_ptr<Item> item = Queue_.front();
    Speaking_ = true;
    CurrentSentence_ = 0;
    // a Skip that came before the text began keeps its target
    if (SkipTarget_ < 0) Abort_ = false;
    lock.unlock();
    if (item->Renew) EspeakEngine::Instance().Renew();
    int32_t result = SpeakItem(*item);
    lock.lock();
    Queue_.pop_front();
    Speaking_ = false;
    SkipTarget_ = -1;
    Abort_ = false;
    item->Finished = true;
    item->Result = result;
    LastHResult_ = result;
    Done_.notify_all();
  }
  // what is still queued is dropped
  for (auto& item : Queue_) {
    item->Finished = true;
    item->Result = E_FAIL;
  }
  Queue_.clear();
  Done_.notify_all();
}

int32_t SpVoice::SpeakItem(Item& item) {
  EspeakEngine& engine = EspeakEngine::Instance();
  const int rate = engine.SampleRate();
  const bool toFile = item.Output != nullptr;
  bool skipped = false;
  uint64_t played = 0;  // samples sent to the audio device
  auto started = std::chrono::steady_clock::now();

  bool writeFailed = false;
  int32_t deviceError = S_OK;
  bool deviceOpen = false;
  // to the audio device in pieces of 40 ms, so that a Skip is seen at once;
  // the device is opened with the first sound, so a text without any
  // needs none
  auto play = [&](const int16_t* samples, size_t count) -> bool {
    const size_t piece = static_cast<size_t>(rate) / 25;
    if (!deviceOpen && count > 0) {
      try {
        Audio_->Open(rate);
        deviceOpen = true;
      } catch (const ESpeechError& e) {
        deviceError = e.Code;
        writeFailed = true;
        return false;
      }
    }
    while (count > 0) {
      if (Abort_) return false;
      size_t n = std::min(count, piece);
      if (played == 0) started = std::chrono::steady_clock::now();
      if (!Audio_->Write(samples, n)) {
        writeFailed = true;
        return false;
      }
      played += n;
      samples += n;
      count -= n;
    }
    return true;
  };
  auto write = [&](const int16_t* samples, size_t count) -> bool {
    if (Abort_) return false;
    if (!toFile) return play(samples, count);
    if (item.Output->Write(samples, count, rate)) return true;
    writeFailed = true;
    return false;
  };
  // speech for the audio device is made first and played afterwards, so
  // that the synthesiser is not held for the time of playing
  std::vector<int16_t> speech;
  auto collect = [&](const int16_t* samples, size_t count) -> bool {
    if (Abort_) return false;
    speech.insert(speech.end(), samples, samples + count);
    return true;
  };

  size_t u = 0;
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(Lock_);
      if (SkipTarget_ >= 0) {
        while (u < item.Units.size() && item.Units[u].Sentence < SkipTarget_) ++u;
        SkipTarget_ = -1;
        Abort_ = false;
        skipped = true;
      }
      if (u < item.Units.size()) CurrentSentence_ = item.Units[u].Sentence;
      if (Stop_) return E_FAIL;
    }
    if (u >= item.Units.size()) break;
    if (skipped && !toFile) {
      Audio_->Flush();
      played = 0;
      skipped = false;
    }
    const SpeakUnit& unit = item.Units[u];
    bool stopped = false;
    if (unit.IsSilence) {
      std::vector<int16_t> zeros(static_cast<size_t>(rate) / 25, 0);  // 40 ms
      uint64_t left = static_cast<uint64_t>(unit.SilenceMs) * static_cast<uint64_t>(rate) / 1000;
      while (left > 0) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
        if (!write(zeros.data(), n)) {
          stopped = true;
          break;
        }
        left -= n;
      }
    } else {
      const std::string& voiceId = item.Voice->Id();
      PreparedText text = PrepareText(unit.Text, [&](const std::string& word) {
        return engine.TextToPhonemes(voiceId, word, PhonemeSeparator);
      });
      speech.clear();
      EspeakResult r =
          engine.Synthesize(voiceId, text.Utf8, ToEspeak(unit.State, item.BaseRate), text.HasPhonemes,
                            unit.EndsSentence, toFile ? EspeakSink(write) : EspeakSink(collect));
      if (r == EspeakResult::Failed) return E_FAIL;
      stopped = r == EspeakResult::Stopped;
      if (!stopped && !toFile) stopped = !play(speech.data(), speech.size());
    }
    if (writeFailed) {
      if (toFile) {
        const int error = item.Output->WriteError();
        return error != 0 ? ResultFromErrno(error) : SPERR_STREAM_CLOSED;
      }
      Audio_->Close();  // the next text opens the device afresh
      return deviceError < 0 ? deviceError : SPERR_AUDIO_STOPPED;
    }
    if (!stopped) ++u;
    // stopped: the Skip's target is taken up at the top of the loop
  }

  if (!toFile && deviceOpen) {
    if (skipped) {
      Audio_->Flush();
      return S_OK;
    }
    // wait for the device to play what it holds, ready to cut it short
    auto end = started + std::chrono::microseconds(played * 1000000 / static_cast<uint64_t>(rate));
    while (std::chrono::steady_clock::now() < end) {
      {
        std::lock_guard<std::mutex> guard(Lock_);
        if (SkipTarget_ >= 0 || Stop_) {
          Audio_->Flush();
          return S_OK;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Audio_->Drain();
  }
  return S_OK;
}

}  // namespace tovik::sapi
