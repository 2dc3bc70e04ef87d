// The window's speech wrapper and MP3 writer: created with the window and
// its set-up, released when it is destroyed.
#include <QCoreApplication>
#include <QElapsedTimer>

#include "core/cp1251.h"
#include "lame/lame_coder.h"
#include "speech/speech.h"
#include "ui/form_main.h"
#include "ui/voice_thread.h"

namespace tovik {

void TFormMain::CreateSpeech() {
  Speech = new TSpeech();
  // The MP3 writer's sample rate follows the voice choice.
  Speech->SetLameSampleRate = [this](int32_t rate) {
    if (LameCoder != nullptr) LameCoder->SampleRate = static_cast<uint32_t>(rate);
  };
}

void TFormMain::FillVoiceList() {
  FlatComboBoxVoice->clear();
  for (const std::string& name : Speech->VoiceNames) FlatComboBoxVoice->addItem(Cp1251ToQString(name));
}

void TFormMain::SpeakBlankAndWait() { Speech->Speak(" "); }

void TFormMain::ReleaseSpeech() {
  // A worker whose paragraph has just ended may still be on its way out of
  // the speech wrapper: let its end notification run before the wrapper goes.
  QElapsedTimer waited;
  waited.start();
  while (TVoiceThread::Pending() > 0 && waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  delete Speech;
  Speech = nullptr;
}

void TFormMain::CreateLameCoder() {
  // The design values: 16-bit mono at the voice's rate, constant bit rate set
  // by every run, the high-quality preset, no CRC.
  LameCoder = new TLameCoder();
  LameCoder->SampleRate = 16000;
  LameCoder->Quality = HIGH_QUALITY;
  LameCoder->CRC = false;
  LameCoder->SetMode(MONO);
  LameCoder->MaxBitrate = 320;
  LameCoder->VBRQuality = 4;
}

void TFormMain::ReleaseLameCoder() {
  delete LameCoder;
  LameCoder = nullptr;
}

}  // namespace tovik
