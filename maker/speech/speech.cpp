/*
 * Drives one voice object through choosing a voice, directing its sound and speaking marked-up
 * text. Speak queues a text and blocks until the voice's worker thread has emptied the queue, so
 * CloseWaveFile can follow it directly. The output set by OpenWaveFile or UseSpeakers holds for
 * later texts until it is set again.
 */
#include "speech/speech.h"

#include <climits>

#include "core/cp1251.h"

namespace tovik {

TSpeech::TSpeech() {
  VoiceIndex = 0;
  VoiceCount = 0;
  SpVoice = std::make_unique<sapi::SpVoice>();
  SpVoice->Priority = sapi::SVPAlert;
  SpVoice->EventInterests = sapi::SVEAllEvents;
  FileStream = std::make_shared<sapi::SpFileStream>();
  VoiceNames.clear();
  LoadVoices();
}

TSpeech::~TSpeech() = default;

void TSpeech::LoadVoices() {
  VoiceNames.clear();
  SpVoice->EventInterests = sapi::SVEAllEvents;
  SpVoice->AlertBoundary = sapi::SVEWordBoundary;
  VoiceTokens = SpVoice->GetVoices(u"", u"");
  VoiceCount = VoiceTokens.Count();
  // Names keep the order of the tokens, so a position in VoiceNames is also the index SelectVoice
  // takes.
  for (int32_t i = 0; i < VoiceCount; ++i)
    VoiceNames.push_back(Utf16ToCp1251(VoiceTokens.Item(i)->GetDescription(0)));
}

void TSpeech::SelectVoice(int32_t index) {
  VoiceIndex = index;  // kept even when the voice cannot be set
  // An index out of range throws here, leaving the sample rate and WAV format as they were.
  SpVoice->SetVoice(VoiceTokens.Item(index));
  std::string name = Utf16ToCp1251(VoiceTokens.Item(index)->GetAttribute(u"Name"));
  SampleRate = SampleRateForVoiceName(name);
  FileStream->SetFormatType(SampleRate == 16000 ? sapi::SAFT16kHz16BitMono : sapi::SAFT22kHz16BitMono);
  if (SetLameSampleRate) SetLameSampleRate(SampleRate);
}

void TSpeech::SetRate(int32_t rate) { SpVoice->SetRate(rate); }

void TSpeech::OpenWaveFile(const std::string& path) {
  FileStream->Open(path, sapi::SSFMCreateForWrite, false);
  SpVoice->SetAudioOutputStream(FileStream);
}

void TSpeech::UseSpeakers() { SpVoice->SetAudioOutputStream(nullptr); }

bool TSpeech::CloseWaveFile() {
  if (!FileStream->IsOpen()) return true;  // not open, or already closed: nothing to complete
  try {
    FileStream->Close();
  } catch (...) {
    return false;
  }
  return true;
}

void TSpeech::Speak(std::string_view text) {
  std::u16string envelope = Cp1251ToUtf16(Envelope(text));
  uint32_t stream = SpVoice->Speak(envelope, sapi::SVSFlagsAsync | sapi::SVSFIsXML);
  // The wait must precede Status, whose result is that of the last finished text.
  SpVoice->WaitUntilDone(-1);
  // a text that could not be spoken (the output cannot be written) fails
  // here, as long as no later text has been queued behind it
  sapi::SpVoiceStatus status = SpVoice->Status();
  if (status.LastStreamNumberQueued == stream && status.LastHResult < 0)
    throw sapi::ESpeechError(status.LastHResult, sapi::MessageOfResult(status.LastHResult));
}

// Skip limits the count to the sentences of the text at the front of the queue; emptying it lets a
// Speak waiting on another thread return.
void TSpeech::StopSpeaking() { SpVoice->Skip(u"Sentence", INT_MAX); }

int32_t TSpeech::SampleRateForVoiceName(std::string_view name) {
  return name.find("16") != std::string_view::npos ? 16000 : 22050;
}

std::string TSpeech::Envelope(std::string_view text) {
  std::string envelope = "<xml version=\"1.0\"><sapi>";
  // The text goes in unescaped so that its own speech tags take effect.
  envelope += text;
  envelope += "</sapi></xml>";
  return envelope;
}

}  // namespace tovik
