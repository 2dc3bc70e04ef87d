// TFormMain: the block pipeline. Start turns the book into audio block by
// block: the block's paragraphs get their speech markup, each is spoken by
// a worker thread of its own into the block's WAV file (or the speakers),
// and the finished file is kept, handed to the external compressor, or
// encoded to MP3 and tagged; then the next block, the next queued book or
// the end of the run follows. The same button aborts the run.
//
// Everything here runs on the main thread, driven by the Play button, the
// workers' termination notifications and the encoder's end event. The
// encoder and every wait for a child process handle window messages, so
// later events (the abort, the next block's workers) run nested inside them.
#include "ui/form_main.h"

#include <QSystemTrayIcon>
#include <QThread>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/cp1251.h"
#include "core/lang_text.h"
#include "core/settings.h"
#include "core/text_processor.h"
#include "lame/lame_coder.h"
#include "platform/event_loop.h"
#include "platform/message_box.h"
#include "platform/power.h"
#include "platform/process.h"
#include "speech/speech.h"
#include "ui/voice_thread.h"

namespace {

namespace fs = std::filesystem;

void RemoveFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);  // a file that is not there is no error
}

void ShowLangMessage(const char* key) { ShowMessageCp1251(GetLangText(key)); }

}  // namespace

void TFormMain::ConnectPipelineEvents() {
  LameCoder->OnEndProcess = [this](tovik::TLameCoder*) { LameCoderEndProcess(); };
  LameCoder->OnProgress = [this](tovik::TLameCoder*, uint16_t percent) { LameCoderProgress(percent); };
  connect(FlatSpeedButtonPlay, &QToolButton::clicked, this, [this] { FlatSpeedButtonPlayClick(); });
}

void TFormMain::FlatSpeedButtonPlayClick() {
  if (State == 2) {
    // The worker of an aborted run has been told to skip; let its
    // notification clean up its block before a new run begins, so that two
    // runs never speak side by side.
    while (TVoiceThread::Pending() > 0) {
      tovik::ProcessWindowMessages();
      QThread::msleep(2);
    }
    // Without a speech wrapper (a set-up that failed) nothing can be spoken.
    if (Speech == nullptr || TextProcessor == nullptr) return;
    TTextProcessor& tp = *TextProcessor;
    if (tp.Blocks.empty()) {
      // Nothing to speak: the run is over at once.
      SetStatus(GetLangText("Complete"));
      return;
    }
    // A start block beyond the book begins at its first block.
    if (tp.BlockNumber < 1 || tp.BlockNumber > static_cast<int32_t>(tp.Blocks.size()))
      tp.BlockNumber = 1;
    AbortRequested = false;
    ++RunNumber;
    SetState(1);
    if (auto bitrate = settings::BitrateForCompression(tp.Compression)) LameCoder->Bitrate = *bitrate;
    StartBlock();
  } else if (State == 1) {
    AbortRequested = true;
    SetState(2);
    if (Speech != nullptr) {
      try {
        Speech->StopSpeaking();
      } catch (...) {
      }
      Speech->CloseWaveFile();
    }
    LameCoder->Abort();
    ShowLangMessage("Terminated");
    ProgressBarWrite->setValue(ProgressBarWrite->minimum());
  }
  // State 0: nothing (only the hotkey reaches here).
}

void TFormMain::StartBlock() {
  TTextProcessor& tp = *TextProcessor;
  const int32_t n = tp.BlockNumber;
  FlatSpinEditIntegerStartFrom->SetValue(n);
  // The control stops at 9999; the run's own number goes on past it.
  tp.BlockNumber = n;
  const std::string text = tp.GetBlock(n);
  MemoText->SetText(Cp1251ToQString(text));

  const std::vector<std::string> dictionary = DictionaryEntries();
  if (FlatCheckBoxWholeBlocks->Checked())
    Paragraphs = {tp.FormatBlockText(text, dictionary), std::string()};
  else
    Paragraphs = tp.FormatParagraphs(text, dictionary);

  ProgressBarWrite->setRange(0, std::max(1, static_cast<int>(Paragraphs.size()) - 1));
  ProgressBarWrite->setValue(0);

  const std::string number = std::to_string(n);
  if (FlatCheckBoxSpeakOnly->Checked()) {
    SetStatus(GetLangText("SpeakBlock") + number + "...");
    Speech->UseSpeakers();
  } else {
    const std::string base = tp.BlockFileName();
    const fs::path folder = fs::path(base).parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
      ShowLangMessage("CantCreateDir");
      SetState(0);
      return;
    }
    SetStatus(GetLangText("WritingBlock") + number + "...");
    try {
      Speech->OpenWaveFile(base + ".wav");
    } catch (...) {
      ShowLangMessage("LameError");
      SetState(0);
      return;
    }
  }
  ParagraphIndex = 0;
  SpeakNextParagraph();
}

void TFormMain::SpeakNextParagraph() {
  if (Destroying()) return;  // the window is going: no further paragraph
  if (ParagraphIndex >= static_cast<int32_t>(Paragraphs.size()) || AbortRequested) {
    if (!FlatCheckBoxSpeakOnly->Checked()) Speech->CloseWaveFile();
    FinishBlock();
    return;
  }
  ProgressBarWrite->setValue(ParagraphIndex);
  Speech->SetRate(TextProcessor->SpeedRead);
  std::string paragraph = Paragraphs[static_cast<std::size_t>(ParagraphIndex)];
  ++ParagraphIndex;
  auto* worker = new TVoiceThread(std::move(paragraph), Speech, this, [this] { VoiceThreadTerminate(); });
  VoiceThread = worker;
  connect(worker, &QObject::destroyed, this, [this, worker] {
    if (VoiceThread == worker) VoiceThread = nullptr;
  });
  worker->Start();
}

void TFormMain::VoiceThreadTerminate() {
  // Runs inside the event loop: a failure ends the run with its message
  // instead of leaving the loop.
  try {
    SpeakNextParagraph();
  } catch (const std::exception& e) {
    ReportException(e);
    if (!Destroying()) SetState(2);
  } catch (...) {
    ReportUnknownException();
    if (!Destroying()) SetState(2);
  }
}

void TFormMain::FinishBlock() {
  TTextProcessor& tp = *TextProcessor;
  const std::string base = tp.BlockFileName();
  const bool speakOnly = FlatCheckBoxSpeakOnly->Checked();
  auto resetProgress = [this] { ProgressBarWrite->setValue(ProgressBarWrite->minimum()); };

  if (AbortRequested) {
    SetState(2);
    resetProgress();
    // Speaking aloud made no file; an older file of this block stays.
    if (!speakOnly) RemoveFile(base + ".wav");
    resetProgress();
    return;
  }
  if (speakOnly || tp.Compression == settings::kCompressionWav) {
    NextBlock();
    resetProgress();
    return;
  }

  SetStatus(GetLangText("CompressingBlock") + std::to_string(tp.BlockNumber) + "...");
  ProgressBarWrite->setRange(0, 100);

  if (tp.UseExtCompressor) {
    ProgressBarWrite->setValue(100);
    const uint32_t run = RunNumber;
    if (RunProgram(settings::ExtCompressorArguments(tp.ExtCompressor, base))) {
      // A run started while the compressor ran owns the pipeline now.
      if (run == RunNumber && !Destroying()) NextBlock();
    } else {
      ShowMessageCp1251(GetLangText("ExtCompressorError"));
      SetState(2);
    }
    resetProgress();
    resetProgress();
    return;
  }

  resetProgress();
  LameCoder->InputFiles().clear();
  LameCoder->OutputFiles.clear();
  LameCoder->InputFiles().push_back(base + ".wav");
  LameCoder->OutputFiles.push_back(base + ".mp3");
  const std::vector<std::string> tagger = settings::TaggerArguments(tp.TextFileName, base);
  const bool tag = FlatCheckBoxID3->Checked();
  try {
    // The end event starts the next block before this returns.
    LameCoder->Encode();
  } catch (const std::exception&) {
    LameCoder->Abort();
    ShowLangMessage("LameError");
    SetState(2);
    resetProgress();
  }
  if (tag && !Destroying()) {
    if (!RunProgram(tagger)) {
      // The next block is already being spoken: the run goes on.
      ShowLangMessage("LameError");
      resetProgress();
    }
  }
  resetProgress();
}

void TFormMain::LameCoderEndProcess() {
  if (!FlatCheckBoxSpeakOnly->Checked()) RemoveFile(TextProcessor->BlockFileName() + ".wav");
  NextBlock();
}

void TFormMain::LameCoderProgress(uint16_t percent) { ProgressBarWrite->setValue(percent); }

void TFormMain::NextBlock() {
  TTextProcessor& tp = *TextProcessor;
  if (static_cast<int32_t>(tp.Blocks.size()) > tp.BlockNumber) {
    ++tp.BlockNumber;
    StartBlock();
  } else {
    SetState(2);
    if (FileIndex < static_cast<int32_t>(Files.size()) - 1) {
      ++FileIndex;
      if (OpenTextFile(Files[static_cast<std::size_t>(FileIndex)], true)) {
        SetState(1);
        StartBlock();
      }
      // A book that did not load ends the run in the state the load left.
    } else if (FlatCheckBoxShutDown->Checked() && !AbortRequested) {
      // A run the user stopped does not power the computer off.
      ShutDownComputer(ShutDownPowerOff | ShutDownForce);
    } else {
      const std::string complete = GetLangText("Complete");
      SetStatus(complete);
      if (CoolTrayIcon->isVisible())
        CoolTrayIcon->showMessage(QStringLiteral("Tovik"), Cp1251ToQString(complete),
                                  QSystemTrayIcon::Information, 10000);
    }
  }
  ProgressBarWrite->setValue(ProgressBarWrite->minimum());
}
