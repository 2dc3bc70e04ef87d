// TFormMain: the block pipeline. Start turns the book into audio block by
// block: the block's paragraphs get their speech markup, each is spoken by
// a worker thread of its own into the block's WAV file (or the speakers),
// and the finished file is kept, handed to the external compressor, or
// encoded to MP3 and tagged; then the next block, the next queued book or
// the end of the run follows. The same button aborts the run.
//
// Everything here runs on the main thread, driven by the Play button, the
// workers' termination notifications and the encoders' reports. With MP3
// output one voice speaks the blocks in order and hands each finished WAV
// file to the encoders (TBlockEncoders), which encode and tag it on the
// other cores while the voice goes on; the book ends when the last block
// is finished. The wait for the external compressor handles window
// messages, so later events (the abort) run nested inside it.
#include "ui/form_main.h"

#include <QElapsedTimer>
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
#include "speech/speech_error.h"
#include "ui/block_encoders.h"
#include "ui/voice_thread.h"

namespace tovik {

namespace {

namespace fs = std::filesystem;

void RemoveFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);  // a file that is not there is no error
}

void ShowLangMessage(const char* key) { ShowMessageCp1251(GetLangText(key)); }

// The tagger could not be started; the path follows.
constexpr const char16_t* kTaggerNotStarted = u"Невозможно запустить программу записи ID3-тегов: ";
constexpr const char16_t* kDictionaryGrowth =
    u"Словарь произношения удлиняет блок без меры (произношение одной записи содержит текст "
    u"следующих). Проверьте запись: ";

}  // namespace

void TFormMain::ConnectPipelineEvents() {
  LameCoder->OnProgress = [this](TLameCoder*, uint16_t percent) { LameCoderProgress(percent); };
  connect(FlatSpeedButtonPlay, &QToolButton::clicked, this, [this] { FlatSpeedButtonPlayClick(); });
  MakeEncoders(TBlockEncoders::ForThisMachine());
}

void TFormMain::MakeEncoders(int encoders) {
  delete Encoders;
  Encoders = new TBlockEncoders(encoders, this);
  Encoders->OnBlockDone = [this](const TBlockOutcome& outcome) { BlockEncoded(outcome); };
  Encoders->OnProgress = [this](int32_t number, uint16_t percent) {
    // The bar follows the encoders only while the voice does not speak.
    if (VoicePhase != TVoicePhase::Speaking && number == Encoders->LowestBlock()) LameCoderProgress(percent);
  };
}

int TFormMain::EncoderCapacity() const { return 2 * Encoders->Encoders(); }

void TFormMain::FlatSpeedButtonPlayClick() {
  if (State == TRunState::Ready) {
    // The worker of an aborted run has been told to skip; let its
    // notification clean up its block before a new run begins, so that two
    // runs never speak side by side.
    while (TVoiceThread::Pending() > 0) {
      ProcessWindowMessages();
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
    if (tp.BlockNumber < 1 || tp.BlockNumber > static_cast<int32_t>(tp.Blocks.size())) tp.BlockNumber = 1;
    AbortRequested = false;
    TaggerStartFailureShown = false;
    TaggerExitFailureShown = false;
    VoicePhase = TVoicePhase::Speaking;
    CompressorStop = std::make_shared<TProgramStop>();
    ++RunNumber;
    SetState(TRunState::Working);
    if (auto bitrate = settings::BitrateForCompression(tp.Compression)) LameCoder->Bitrate = *bitrate;
    StartBlock();
  } else if (State == TRunState::Working) {
    StopRun();
    ShowLangMessage("Terminated");
    ProgressBarWrite->setValue(ProgressBarWrite->minimum());
  }
  // Not ready: nothing (only the hotkey reaches here).
}

void TFormMain::StopRun(int32_t failedBlock) {
  AbortRequested = true;
  SetState(TRunState::Ready);
  if (Speech != nullptr) {
    try {
      Speech->StopSpeaking();
    } catch (...) {
    }
    Speech->CloseWaveFile();
  }
  LameCoder->Abort();
  if (CompressorStop) CompressorStop->End();

  // Every encoder and tagger stops now; what they had not finished is gone.
  // The block the voice speaks is cleaned up by its worker's notification.
  int32_t lowest = failedBlock;
  auto unfinished = [&lowest](int32_t block) {
    if (lowest == 0 || block < lowest) lowest = block;
  };
  if (VoicePhase == TVoicePhase::Speaking && TVoiceThread::Pending() > 0 && TextProcessor != nullptr)
    unfinished(TextProcessor->BlockNumber);
  for (const TBlockOutcome& o : Encoders->Abort()) {
    const bool finished = o.Result == TBlockResult::Done || o.Result == TBlockResult::TaggerNotStarted ||
                          o.Result == TBlockResult::TaggerFailed;
    if (!finished) unfinished(o.Job.Number);
  }
  VoicePhase = TVoicePhase::Speaking;
  // A later Start begins with the first block that is not finished.
  if (lowest > 0 && TextProcessor != nullptr && lowest != TextProcessor->BlockNumber) {
    FlatSpinEditIntegerStartFrom->SetValue(lowest);
    TextProcessor->BlockNumber = lowest;  // also beyond the control's 9999
  }
}

void TFormMain::StopRunForClose() {
  if (State == TRunState::Working) StopRun();
  // The voice ends at once once it has been stopped; its notification
  // removes the unfinished block's WAV file.
  QElapsedTimer waited;
  waited.start();
  while (TVoiceThread::Pending() > 0 && waited.elapsed() < 5000) {
    ProcessWindowMessages();
    QThread::msleep(1);
  }
}

void TFormMain::StartBlock() {
  TTextProcessor& tp = *TextProcessor;
  const int32_t n = tp.BlockNumber;
  FlatSpinEditIntegerStartFrom->SetValue(n);
  // The control stops at 9999; the run's own number goes on past it.
  tp.BlockNumber = n;
  const std::string text = tp.GetBlock(n);
  MemoText->SetText(Cp1251ToQString(text));
  VoicePhase = TVoicePhase::Speaking;

  const std::vector<std::string> dictionary = DictionaryEntries();
  try {
    if (FlatCheckBoxWholeBlocks->Checked())
      Paragraphs = {tp.FormatBlockText(text, dictionary), std::string()};
    else
      Paragraphs = tp.FormatParagraphs(text, dictionary);
  } catch (const EDictionaryGrowth& e) {
    // The book stays loaded: once the dictionary is mended the run can start again.
    ShowMessage(Cp1251ToQString(Utf16ToCp1251(kDictionaryGrowth)) + Cp1251ToQString(e.Entry),
                TMessageKind::Error);
    StopRun();
    SetState(TRunState::Ready);
    return;
  }

  ProgressBarWrite->setRange(0, std::max(1, static_cast<int>(Paragraphs.size()) - 1));
  ProgressBarWrite->setValue(0);

  const std::string number = std::to_string(n);
  BlockBase = tp.BlockFileName();
  if (FlatCheckBoxSpeakOnly->Checked()) {
    SetStatus(GetLangText("SpeakBlock") + number + "...");
    Speech->UseSpeakers();
  } else {
    const fs::path folder = fs::path(BlockBase).parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
      ShowLangMessage("CantCreateDir");
      StopRun();  // blocks the encoders hold are not left half done
      SetState(TRunState::NotReady);
      return;
    }
    SetStatus(GetLangText("WritingBlock") + number + "...");
    try {
      Speech->OpenWaveFile(BlockBase + ".wav");
    } catch (...) {
      ShowLangMessage("LameError");
      StopRun();
      SetState(TRunState::NotReady);
      return;
    }
  }
  ParagraphIndex = 0;
  SpeakNextParagraph();
}

void TFormMain::SpeakNextParagraph() {
  if (Destroying()) return;  // the window is going: no further paragraph
  if (ParagraphIndex >= static_cast<int32_t>(Paragraphs.size()) || AbortRequested) {
    // The file's last samples are written as it is closed: a full disk may
    // show only now.
    if (!FlatCheckBoxSpeakOnly->Checked() && !Speech->CloseWaveFile() && !AbortRequested) {
      EndRunOnVoiceFailure(sapi::SPERR_STREAM_CLOSED);
      return;
    }
    FinishBlock();
    return;
  }
  ProgressBarWrite->setValue(ParagraphIndex);
  Speech->SetRate(TextProcessor->SpeedRead);
  std::string paragraph = Paragraphs[static_cast<std::size_t>(ParagraphIndex)];
  ++ParagraphIndex;
  auto* worker = new TVoiceThread(std::move(paragraph), Speech, this,
                                  [this](int32_t result) { VoiceThreadTerminate(result); });
  VoiceThread = worker;
  connect(worker, &QObject::destroyed, this, [this, worker] {
    if (VoiceThread == worker) VoiceThread = nullptr;
  });
  worker->Start();
}

void TFormMain::VoiceThreadTerminate(int32_t result) {
  // Runs inside the event loop: a failure ends the run with its message
  // instead of leaving the loop.
  try {
    // Speakers that cannot play, or a WAV file that cannot be written, end
    // the run; a paragraph the voice could not speak for another reason is
    // left out, and the next one follows. A failure that the abort caused
    // (it closes the file) is no failure.
    const bool outputFailed = result == sapi::SPERR_AUDIO_STOPPED || result == sapi::SPERR_STREAM_CLOSED ||
                              sapi::ErrnoOfResult(result) != 0;
    if (outputFailed && !AbortRequested && !Destroying()) {
      EndRunOnVoiceFailure(result);
      return;
    }
    SpeakNextParagraph();
  } catch (const std::exception& e) {
    ReportException(e);
    if (!Destroying()) StopRun();
  } catch (...) {
    ReportUnknownException();
    if (!Destroying()) StopRun();
  }
}

void TFormMain::EndRunOnVoiceFailure(int32_t result) {
  // As an abort: the block's files go, so that the disk is not left full and
  // a new Start begins with this block; then the message.
  StopRun();
  SpeakNextParagraph();
  ProgressBarWrite->setValue(ProgressBarWrite->minimum());
  if (result == sapi::SPERR_AUDIO_STOPPED)
    ShowMessage(QString::fromUtf8(sapi::kSpeakersFailed), TMessageKind::Error);
  else
    ShowLangMessage("LameError");
}

void TFormMain::FinishBlock() {
  TTextProcessor& tp = *TextProcessor;
  const std::string base = BlockBase;
  const bool speakOnly = FlatCheckBoxSpeakOnly->Checked();
  auto resetProgress = [this] { ProgressBarWrite->setValue(ProgressBarWrite->minimum()); };

  if (AbortRequested) {
    SetState(TRunState::Ready);
    resetProgress();
    // Speaking aloud made no file; an older file of this block stays.
    if (!speakOnly) RemoveFile(base + ".wav");
    resetProgress();
    return;
  }
  if (speakOnly || tp.Compression == settings::TCompression::Wav) {
    NextBlock();
    resetProgress();
    return;
  }

  SetStatus(GetLangText("CompressingBlock") + std::to_string(tp.BlockNumber) + "...");
  ProgressBarWrite->setRange(0, 100);

  if (tp.UseExtCompressor) {
    ProgressBarWrite->setValue(100);
    const uint32_t run = RunNumber;
    const std::shared_ptr<TProgramStop> stop =
        CompressorStop;  // the run's, even if a new run begins meanwhile
    int exitCode = -1;
    const bool started = RunProgram(
        settings::ExtCompressorArguments(tp.ExtCompressor, base),
        [this, run] {
          ProcessWindowMessages();
          return run == RunNumber && !AbortRequested && !Destroying();
        },
        &exitCode, std::string(), stop.get());
    if (run != RunNumber || Destroying()) {
      // A run started while the compressor ran owns the pipeline now.
    } else if (AbortRequested) {
      // Stopped with the run: the block is not finished.
      RemoveFile(base + ".wav");
    } else if (!started || exitCode != 0) {
      // Not started, or ended with an error: the block failed.
      ShowMessageCp1251(GetLangText("ExtCompressorError"));
      SetState(TRunState::Ready);
    } else {
      NextBlock();
    }
    resetProgress();
    resetProgress();
    return;
  }

  // MP3: an encoder takes the WAV file; the voice goes on with the next block.
  resetProgress();
  TBlockJob job;
  job.Number = tp.BlockNumber;
  job.Base = base;
  if (FlatCheckBoxID3->Checked()) job.Tagger = settings::TaggerArguments(tp.TextFileName, base);
  Encoders->Add(*LameCoder, std::move(job));
  NextBlock();
  resetProgress();
}

void TFormMain::BlockEncoded(const TBlockOutcome& outcome) {
  if (State != TRunState::Working || AbortRequested || Destroying()) return;
  const uint32_t run = RunNumber;
  switch (outcome.Result) {
    case TBlockResult::Done:
    case TBlockResult::Cancelled: break;
    case TBlockResult::CreateFailed:
    case TBlockResult::EncodeFailed:
      // The block failed: the run ends there, with the block's WAV file.
      StopRun(outcome.Job.Number);
      ShowLangMessage("LameError");
      ProgressBarWrite->setValue(ProgressBarWrite->minimum());
      return;
    case TBlockResult::TaggerNotStarted:
      // The MP3 file stays without tags and the run goes on; said once.
      if (!TaggerStartFailureShown) {
        TaggerStartFailureShown = true;
        ShowMessage(Cp1251ToQString(Utf16ToCp1251(kTaggerNotStarted)) + QString::fromUtf8(outcome.Detail));
      }
      break;
    case TBlockResult::TaggerFailed:
      if (!TaggerExitFailureShown) {
        TaggerExitFailureShown = true;
        ShowLangMessage("LameError");
      }
      break;
  }
  // A message box lets the run go on meanwhile; it may have ended then.
  if (run != RunNumber || State != TRunState::Working || AbortRequested || Destroying()) return;
  if (VoicePhase != TVoicePhase::Speaking) NextBlock();
}

void TFormMain::ShowEncoding() {
  const int32_t lowest = Encoders->LowestBlock();
  if (lowest == 0) return;
  SetStatus(GetLangText("CompressingBlock") + std::to_string(lowest) + "...");
  ProgressBarWrite->setRange(0, 100);
  ProgressBarWrite->setValue(Encoders->PercentOfLowest());
}

void TFormMain::LameCoderProgress(uint16_t percent) { ProgressBarWrite->setValue(percent); }

void TFormMain::NextBlock() {
  TTextProcessor& tp = *TextProcessor;
  if (static_cast<int32_t>(tp.Blocks.size()) > tp.BlockNumber) {
    // Not more WAV files waiting than the encoders can take up.
    if (Encoders->Count() >= EncoderCapacity()) {
      VoicePhase = TVoicePhase::WaitingForEncoder;
      ShowEncoding();
      return;
    }
    ++tp.BlockNumber;
    StartBlock();
  } else {
    // The book is done when its last block is finished.
    if (Encoders->Count() > 0) {
      VoicePhase = TVoicePhase::Done;
      ShowEncoding();
      return;
    }
    EndOfBook();
  }
  ProgressBarWrite->setValue(ProgressBarWrite->minimum());
}

void TFormMain::EndOfBook() {
  VoicePhase = TVoicePhase::Speaking;
  SetState(TRunState::Ready);
  if (FileIndex < static_cast<int32_t>(Files.size()) - 1) {
    ++FileIndex;
    if (OpenTextFile(Files[static_cast<std::size_t>(FileIndex)], true)) {
      SetState(TRunState::Working);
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
  ProgressBarWrite->setValue(ProgressBarWrite->minimum());
}

}  // namespace tovik
