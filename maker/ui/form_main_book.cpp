// TFormMain: opening a book through the converter, and the block view with
// the book's statistics.
#include "ui/form_main.h"

#include "core/cp1251.h"
#include "core/lang_text.h"
#include "core/text_processor.h"
#include "platform/message_box.h"
#include "platform/process.h"

#include <QString>

#include <cmath>
#include <exception>
#include <string>

namespace tovik {

namespace {

// Nearest whole number, halves to the even neighbour; 0 for a value that
// is no number (a speed estimate of 0 characters per minute).
long long RoundHalfEven(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<long long>(std::nearbyint(value));
}

QString FileNamePart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return QString::fromUtf8(slash == std::string::npos ? path : path.substr(slash + 1));
}

}  // namespace

void TFormMain::CreateTextProcessor() { TextProcessor = new TTextProcessor(); }

void TFormMain::ReleaseTextProcessor() {
  delete TextProcessor;
  TextProcessor = nullptr;
}

void TFormMain::ConnectBookEvents() {
  // The book edit and the start-block spin edit have their change
  // handlers with the settings; loading and the block view are called
  // directly (OpenTextFile, UpdateBlocks).
}

bool TFormMain::OpenTextFile(const std::string& path, bool resetStartBlock) {
  bool ok = false;
  if (!path.empty()) {
    SetStatus(GetLangText("Formatting") + "...");
    ProgressBarWrite->setValue(ProgressBarWrite->maximum());

    // A close of the window during the load ends it (closeEvent).
    TProgramStop stop;
    BookLoadStop = &stop;
    try {
      ok = TextProcessor->LoadText(path, &stop);
    } catch (const std::exception& error) {
      // The FictionBook step failed: the load is abandoned where it
      // stands, with the status line and the progress bar as they are.
      BookLoadStop = nullptr;
      ReportException(error);
      return false;
    }
    BookLoadStop = nullptr;
    // Given up because the window is closing: nothing more to show.
    if (stop.Ended()) return false;

    if (ok) {
      setWindowTitle(FileNamePart(TextProcessor->TextFileName) + QStringLiteral(" - Tovik"));
      FlatPanelData->show();
      UpdateBlocks();
    } else {
      ShowMessage(Cp1251ToQString(GetLangText("FileNotFound") + ": ") + QString::fromUtf8(path));
    }

    ProgressBarWrite->setValue(ProgressBarWrite->minimum());
    FlatEditTextFile->setText(QString::fromUtf8(TextProcessor->TextFileName));
  }

  UpdateReadyState();
  if (resetStartBlock) FlatSpinEditIntegerStartFrom->SetValue(1);
  return ok;
}

void TFormMain::UpdateBlocks() {
  TTextProcessor& tp = *TextProcessor;
  tp.SplitIntoBlocks(FlatCheckBoxSayBlocks->Checked(), FlatCheckBoxEndOfText->Checked(),
                     GetLangText("BlockN"), GetLangText("EndOfText"));

  MemoText->SetText(Cp1251ToQString(tp.GetBlock(tp.BlockNumber)));
  FlatSpinEditIntegerStartFrom->SetValue(tp.BlockNumber);

  const long long blocks = static_cast<long long>(tp.Blocks.size());
  if (blocks > 0) {
    if (blocks < FlatSpinEditIntegerStartFrom->Value()) FlatSpinEditIntegerStartFrom->SetValue(1);
    FlatSpinEditIntegerStartFrom->setEnabled(true);
    FlatSpinEditIntegerStartFrom->SetHint(
        Cp1251ToQString(GetLangText("BlocksCount") + ": " + std::to_string(blocks)));
  }

  const double length = tp.TextLength;
  const std::string data = std::to_string(RoundHalfEven(length / 1024.0)) + " " + GetLangText("kB") + ", " +
                           std::to_string(RoundHalfEven(length / tp.CharsPerMinute() / 60.0)) + " " +
                           GetLangText("hr") + ", " + std::to_string(blocks) + " " + GetLangText("bl");
  LabelTextData->setText(Cp1251ToQString(data));
}

}  // namespace tovik
