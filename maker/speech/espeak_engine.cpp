#include "speech/espeak_engine.h"

#include <espeak-ng/speak_lib.h>

#include "speech/speech_error.h"

namespace tovik::sapi {

namespace {

// The sink of the synthesis in progress; set and cleared under the lock.
const EspeakSink* ActiveSink = nullptr;
bool SinkStopped = false;

int SynthCallback(short* wav, int count, espeak_EVENT* /*events*/) {
  if (wav == nullptr || count <= 0 || ActiveSink == nullptr) return SinkStopped ? 1 : 0;
  if (SinkStopped) return 1;
  if (!(*ActiveSink)(reinterpret_cast<const int16_t*>(wav), static_cast<size_t>(count))) {
    SinkStopped = true;
    return 1;
  }
  return 0;
}

// Length of one buffer handed to the sink: short enough that a stop takes
// effect at once, long enough to keep the calls cheap.
constexpr int BufferMs = 40;

}  // namespace

EspeakEngine& EspeakEngine::Instance() {
  static EspeakEngine engine;
  return engine;
}

EspeakEngine::EspeakEngine() {
  int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, BufferMs, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (rate <= 0)
    throw ESpeechError(SPERR_UNINITIALIZED, "espeak-ng cannot be initialised (is espeak-ng-data installed?)");
  SampleRate_ = rate;
  espeak_SetSynthCallback(SynthCallback);
}

std::vector<EspeakVoiceInfo> EspeakEngine::Voices() {
  std::lock_guard<std::mutex> guard(Lock_);
  std::vector<EspeakVoiceInfo> result;
  const espeak_VOICE** list = espeak_ListVoices(nullptr);
  for (; list != nullptr && *list != nullptr; ++list) {
    const espeak_VOICE* v = *list;
    EspeakVoiceInfo info;
    info.Name = v->name ? v->name : "";
    info.Identifier = v->identifier ? v->identifier : "";
    // languages: priority byte, name, zero byte, ... ; the first is the main one
    if (v->languages != nullptr && v->languages[0] != 0) info.Language = v->languages + 1;
    info.Gender = v->gender;
    result.push_back(std::move(info));
  }
  return result;
}

bool EspeakEngine::SelectVoiceLocked(const std::string& voiceId) {
  if (voiceId == CurrentVoice_ && !CurrentVoice_.empty()) return true;
  if (espeak_SetVoiceByName(voiceId.c_str()) != EE_OK) {
    CurrentVoice_.clear();
    return false;
  }
  CurrentVoice_ = voiceId;
  return true;
}

EspeakResult EspeakEngine::Synthesize(const std::string& voiceId, std::string_view utf8Text,
                                      const EspeakProsody& prosody, bool phonemeInput, bool endPause,
                                      const EspeakSink& sink) {
  std::lock_guard<std::mutex> guard(Lock_);
  if (!SelectVoiceLocked(voiceId)) return EspeakResult::Failed;
  espeak_SetParameter(espeakRATE, prosody.RateWpm, 0);
  espeak_SetParameter(espeakPITCH, prosody.Pitch, 0);
  espeak_SetParameter(espeakVOLUME, prosody.Volume, 0);

  std::string text(utf8Text);
  unsigned flags = espeakCHARS_UTF8;
  if (phonemeInput) flags |= espeakPHONEMES;
  if (endPause) flags |= espeakENDPAUSE;

  ActiveSink = &sink;
  SinkStopped = false;
  espeak_ERROR err =
      espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, flags, nullptr, nullptr);
  bool stopped = SinkStopped;
  ActiveSink = nullptr;
  SinkStopped = false;
  if (stopped) {
    // a stopped synthesis leaves the rest of its clause in the
    // translator, where the next transcription would find it
    const void* blank = " ";
    espeak_TextToPhonemes(&blank, espeakCHARS_UTF8, 0);
    return EspeakResult::Stopped;
  }
  return err == EE_OK ? EspeakResult::Done : EspeakResult::Failed;
}

std::string EspeakEngine::TextToPhonemes(const std::string& voiceId, std::string_view utf8Text,
                                         char separator) {
  std::lock_guard<std::mutex> guard(Lock_);
  if (!SelectVoiceLocked(voiceId)) return {};
  std::string text(utf8Text);
  const void* ptr = text.c_str();
  int mode = static_cast<int>(static_cast<unsigned char>(separator)) << 8;
  std::string result;
  while (ptr != nullptr) {
    const char* phonemes = espeak_TextToPhonemes(&ptr, espeakCHARS_UTF8, mode);
    if (phonemes == nullptr) break;
    if (!result.empty() && *phonemes) result += ' ';
    result += phonemes;
  }
  return result;
}

}  // namespace tovik::sapi
