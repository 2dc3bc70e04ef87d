// TFormMain: the settings file "Tovik.ini", the settings brief, and the
// handlers of the settings controls, which copy each choice at once into
// the text processor or the speech wrapper.
#include "ui/form_main.h"

#include <filesystem>
#include <string>

#include "core/cp1251.h"
#include "core/ini_file.h"
#include "core/lang_text.h"
#include "core/settings.h"
#include "core/text_processor.h"
#include "lame/lame_coder.h"
#include "speech/speech.h"

namespace tovik {

namespace {

// GetLangText delivers code page 1251, so every label passes through this conversion before it
// reaches a Qt control.
QString Text(const char* key) { return Cp1251ToQString(GetLangText(key)); }

// Reads go through the one section that SaveSettings writes to, so a key is found again only if
// both use the same name.
std::string Read(const char* key, const std::string& defaultValue) {
  return SettingsFile->ReadString(settings::kSection, key, defaultValue);
}

// The key's whole number, or `current` when it is missing or not a number.
int32_t ReadNumber(const char* key, int32_t current) {
  // `current` serves twice: as the default text for a missing key and as the fallback for text
  // that does not parse. With current 5, a missing key and a stored "abc" both give 5. No range is
  // tested here; that is left to the control receiving the number.
  return ParseWholeNumber(Read(key, std::to_string(current))).value_or(current);
}

// Paths are kept as UTF-8, unlike the code page 1251 texts shown elsewhere in the window.
// LoadSettings turns them back with fromUtf8, so both directions must stay in step.
std::string PathOf(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

// ---- loading and saving ------------------------------------------------------

void TFormMain::LoadSettings() {
  // The processor's present values are the fallbacks for the reads below, and the control handlers
  // overwrite them along the way. The processor must therefore exist before this call, while
  // Speech may still be null.
  TTextProcessor& tp = *TextProcessor;

  // A first start begins with usual voice values rather than the text
  // processor's start values, which lie outside the controls' ranges.
  std::error_code ec;
  // The overload with an error code does not throw. If the file's state cannot be determined it
  // returns false, and the first-start values apply. They are only fallbacks: a key that can be
  // read still wins.
  if (!std::filesystem::exists(SettingsFile->FileName(), ec)) {
    tp.SpeedRead = settings::kFirstStartRead.Speed;
    tp.PitchRead = settings::kFirstStartRead.Pitch;
    tp.GainRead = settings::kFirstStartRead.Gain;
    tp.SpeedDial = settings::kFirstStartDial.Speed;
    tp.PitchDial = settings::kFirstStartDial.Pitch;
    tp.GainDial = settings::kFirstStartDial.Gain;
    tp.SpeedNote = settings::kFirstStartNote.Speed;
    tp.PitchNote = settings::kFirstStartNote.Pitch;
    tp.GainNote = settings::kFirstStartNote.Gain;
  }

  // 1. The book and the folder.
  FlatEditTextFile->setText(QString::fromUtf8(Read("TextFileName", tp.TextFileName)));
  FlatEditDestinationFolder->setText(QString::fromUtf8(Read("DestinationFolderName", tp.DestinationFolder)));

  // 2. The numbers: clamped by their controls, the field takes the shown value.
  struct Numeric {
    const char* key;
    // Only read here, as the fallback. The new value arrives through the handler, which takes it
    // from the control after clamping.
    int32_t* field;
    TFlatSpinEditInteger* control;
    // Kept as a member pointer so that the loop can run the handler itself when the control raises
    // no event.
    void (TFormMain::*change)();
  };
  // A row must name the control and the handler that belong to its field. The types of all rows
  // are alike, so the compiler accepts a mixed-up row, which would then load one setting into
  // another.
  const Numeric numbers[] = {
      {"SpeedRead", &tp.SpeedRead, FlatSpinEditIntegerSpeedRead,
       &TFormMain::FlatSpinEditIntegerSpeedReadChange},
      {"PitchRead", &tp.PitchRead, FlatSpinEditIntegerPitchRead,
       &TFormMain::FlatSpinEditIntegerPitchReadChange},
      {"GainRead", &tp.GainRead, FlatSpinEditIntegerGainRead, &TFormMain::FlatSpinEditIntegerGainReadChange},
      {"SpeedDial", &tp.SpeedDial, FlatSpinEditIntegerSpeedDial,
       &TFormMain::FlatSpinEditIntegerSpeedDialChange},
      {"PitchDial", &tp.PitchDial, FlatSpinEditIntegerPitchDial,
       &TFormMain::FlatSpinEditIntegerPitchDialChange},
      {"GainDial", &tp.GainDial, FlatSpinEditIntegerGainDial, &TFormMain::FlatSpinEditIntegerGainDialChange},
      {"SpeedNote", &tp.SpeedNote, FlatSpinEditIntegerSpeedNote,
       &TFormMain::FlatSpinEditIntegerSpeedNoteChange},
      {"PitchNote", &tp.PitchNote, FlatSpinEditIntegerPitchNote,
       &TFormMain::FlatSpinEditIntegerPitchNoteChange},
      {"GainNote", &tp.GainNote, FlatSpinEditIntegerGainNote, &TFormMain::FlatSpinEditIntegerGainNoteChange},
      {"BlockLength", &tp.BlockLength, FlatSpinEditIntegerBlockLength,
       &TFormMain::FlatSpinEditIntegerBlockLengthChange},
      {"Pause", &tp.Pause, FlatSpinEditIntegerPause, &TFormMain::FlatSpinEditIntegerPauseChange},
  };
  for (const Numeric& n : numbers) {
    // The text is taken before SetValue to detect a missing event. If the control already shows
    // 100 and the file also says 100, nothing changes on screen, yet the field may still hold a
    // different start value until the handler runs.
    const QString before = n.control->Text();
    n.control->SetValue(ReadNumber(n.key, *n.field));
    // An unchanged text raised no change event: run the handler all the same.
    if (n.control->Text() == before) (this->*n.change)();
  }

  // 3. The voice: an index outside the list selects the first voice.
  const int32_t current = Speech != nullptr ? Speech->VoiceIndex : 0;
  // A missing key gives 0, the first voice, while text that is not a number keeps the voice the
  // speech wrapper has now.
  int32_t voice = ParseWholeNumber(Read("Voice", "0")).value_or(current);
  // With three voices the valid indexes are 0 to 2, so a stored 3, perhaps from a time when more
  // voices were installed, becomes 0. An empty list also ends at 0, and the handler then checks
  // what the box really selected.
  if (voice < 0 || voice >= FlatComboBoxVoice->count()) voice = 0;
  FlatComboBoxVoice->SetItemIndex(voice);
  // Called outright, so that the choice reaches the speech wrapper and the brief whether or not
  // SetItemIndex raised a change.
  FlatComboBoxVoiceChange();

  // 4. The compression, without a range test.
  FlatComboBoxCompress->SetItemIndex(
      ParseWholeNumber(Read("Compression", "0")).value_or(static_cast<int32_t>(tp.Compression)));
  // The handler reads the index back from the box, so Compression takes what the box holds rather
  // than the number read from the file.
  FlatComboBoxCompressChange();

  // 5. The switches; ticking a box runs its click handler.
  FlatCheckBoxSpeakOnly->SetChecked(settings::SwitchOn(Read("SpeakOnly", "N")));
  // ConnectSettingsEvents ties no handler to this box. Its state lives in the control, where
  // SaveSettings reads it.
  FlatCheckBoxShutDown->SetChecked(settings::SwitchOn(Read("ShutDown", "N")));
  // The key and the box have different names here; SaveSettings uses the same pair.
  FlatCheckBoxSayBlocks->SetChecked(settings::SwitchOn(Read("VoiceNumeration", "N")));
  FlatCheckBoxEndOfText->SetChecked(settings::SwitchOn(Read("EndOfText", "N")));
  FlatCheckBoxID3->SetChecked(settings::SwitchOn(Read("ID3", "N")));
  FlatCheckBoxWholeBlocks->SetChecked(settings::SwitchOn(Read("WholeBlocks", "N")));

  // 6, 7. The external compressor; its box's handler runs in any case.
  FlatEditExtCompressor->setText(QString::fromUtf8(Read("ExtCompressor", tp.ExtCompressor)));
  FlatCheckBoxExtCompressor->SetChecked(settings::SwitchOn(Read("IsExtCompressor", "N")));
  // A box that was clear and stays clear may raise no click, but the enabled states and
  // UseExtCompressor still have to be brought into line with it.
  FlatCheckBoxExtCompressorClick();

  // 8. The block to start from, as text; the book's split brings numbers
  //    beyond the book back to 1.
  const std::string start = Read("StartFrom", "1");
  const auto startNumber = ParseWholeNumber(start);
  // The number is written out afresh, so text such as "abc" never reaches the control: the
  // processor's current block number is shown instead.
  const QString startText = QString::number(startNumber.value_or(tp.BlockNumber));
  // The same precaution as in the loop above: equal text raises no change, so the handler is run
  // directly. By now the controls whose handlers call UpdateBlocks have been set, and the handler
  // can fetch the block to display.
  if (FlatSpinEditIntegerStartFrom->Text() == startText)
    FlatSpinEditIntegerStartFromChange();
  else
    FlatSpinEditIntegerStartFrom->SetText(startText);
}

// Values the processor holds are taken from it, and the switches from their boxes. A key renamed
// here must be renamed in LoadSettings too, or the setting falls back to its default at the next
// start.
void TFormMain::SaveSettings() {
  const TTextProcessor& tp = *TextProcessor;
  // A key the system refuses to write ends the saving there; the keys
  // written before it stay in the file.
  auto put = [](const char* key, const std::string& value) {
    SettingsFile->WriteString(settings::kSection, key, value);
  };
  auto number = [&](const char* key, int32_t value) { put(key, std::to_string(value)); };
  auto flag = [&](const char* key, const TFlatCheckBox* box) {
    put(key, settings::SwitchText(box->Checked()));
  };
  put("TextFileName", tp.TextFileName);
  put("DestinationFolderName", tp.DestinationFolder);
  // The processor's number is written, not the field's text, so a field left empty still puts a
  // whole number into the file.
  number("StartFrom", tp.BlockNumber);
  number("SpeedRead", tp.SpeedRead);
  number("PitchRead", tp.PitchRead);
  number("GainRead", tp.GainRead);
  number("SpeedDial", tp.SpeedDial);
  number("PitchDial", tp.PitchDial);
  number("GainDial", tp.GainDial);
  number("SpeedNote", tp.SpeedNote);
  number("PitchNote", tp.PitchNote);
  number("GainNote", tp.GainNote);
  number("BlockLength", tp.BlockLength);
  number("Pause", tp.Pause);
  // Without a speech wrapper the box's own index is stored. It can be negative when nothing is
  // selected, which LoadSettings turns into the first voice.
  number("Voice", Speech != nullptr ? Speech->VoiceIndex : FlatComboBoxVoice->ItemIndex());
  // The file holds the enumerator's number, so reordering TCompression would change the meaning of
  // files already written.
  number("Compression", static_cast<int32_t>(tp.Compression));
  flag("SpeakOnly", FlatCheckBoxSpeakOnly);
  flag("ShutDown", FlatCheckBoxShutDown);
  flag("VoiceNumeration", FlatCheckBoxSayBlocks);
  flag("EndOfText", FlatCheckBoxEndOfText);
  flag("ID3", FlatCheckBoxID3);
  flag("WholeBlocks", FlatCheckBoxWholeBlocks);
  put("ExtCompressor", tp.ExtCompressor);
  flag("IsExtCompressor", FlatCheckBoxExtCompressor);
}

// Everything is read from the controls, not from the processor, so a handler calls this after its
// control has changed. The field gets the short form, voice and mode; the hint adds the block
// length and the compression.
void TFormMain::UpdateSettingsBrief() {
  const QString voice = Text("Voice") + QStringLiteral(": ") + FlatComboBoxVoice->SelectedText();
  const bool speakOnly = FlatCheckBoxSpeakOnly->Checked();
  FlatEditSettingsBrief->setText(voice + QStringLiteral(", ") +
                                 Text(speakOnly ? "ReadingAloud" : "WritingToFile"));
  QString output = Text(speakOnly ? "ReadingAloud" : "WritingToFile");
  // Compression matters only when a file is written. With the external compressor on, its label
  // replaces the selected entry, since the box's choice is then not in use.
  if (!speakOnly)
    output +=
        QStringLiteral(": ") +
        (FlatCheckBoxExtCompressor->Checked() ? Text("ExtCompressor") : FlatComboBoxCompress->SelectedText());
  FlatEditSettingsBrief->SetHint(voice + QStringLiteral("\r\n") + Text("BlockLength") + QStringLiteral(": ") +
                                 FlatSpinEditIntegerBlockLength->Text() + QStringLiteral("\r\n") + output);
}

// ---- the controls' handlers ---------------------------------------------------

void TFormMain::ConnectSettingsEvents() {
  // To be called once, before LoadSettings: a second call would make each handler run twice per
  // event, and without these connections the paths that LoadSettings puts into the edits would not
  // reach the processor.
  connect(FlatComboBoxVoice, &TFlatComboBox::Change, this, &TFormMain::FlatComboBoxVoiceChange);
  connect(FlatComboBoxCompress, &TFlatComboBox::Change, this, &TFormMain::FlatComboBoxCompressChange);
  const std::pair<TFlatSpinEditInteger*, void (TFormMain::*)()> spins[] = {
      {FlatSpinEditIntegerSpeedRead, &TFormMain::FlatSpinEditIntegerSpeedReadChange},
      {FlatSpinEditIntegerSpeedDial, &TFormMain::FlatSpinEditIntegerSpeedDialChange},
      {FlatSpinEditIntegerSpeedNote, &TFormMain::FlatSpinEditIntegerSpeedNoteChange},
      {FlatSpinEditIntegerPitchRead, &TFormMain::FlatSpinEditIntegerPitchReadChange},
      {FlatSpinEditIntegerPitchDial, &TFormMain::FlatSpinEditIntegerPitchDialChange},
      {FlatSpinEditIntegerPitchNote, &TFormMain::FlatSpinEditIntegerPitchNoteChange},
      {FlatSpinEditIntegerGainRead, &TFormMain::FlatSpinEditIntegerGainReadChange},
      {FlatSpinEditIntegerGainDial, &TFormMain::FlatSpinEditIntegerGainDialChange},
      {FlatSpinEditIntegerGainNote, &TFormMain::FlatSpinEditIntegerGainNoteChange},
      {FlatSpinEditIntegerBlockLength, &TFormMain::FlatSpinEditIntegerBlockLengthChange},
      {FlatSpinEditIntegerPause, &TFormMain::FlatSpinEditIntegerPauseChange},
      {FlatSpinEditIntegerStartFrom, &TFormMain::FlatSpinEditIntegerStartFromChange},
  };
  for (const auto& [spin, handler] : spins) connect(spin, &TFlatSpinEditInteger::Change, this, handler);
  // While the user types, the field may be empty; leaving it is the moment to put a number back.
  connect(FlatSpinEditIntegerStartFrom, &TFlatSpinEditInteger::Exit, this,
          &TFormMain::FlatSpinEditIntegerStartFromExit);
  connect(FlatEditTextFile, &TFlatEdit::Change, this, &TFormMain::FlatEditTextFileChange);
  connect(FlatEditDestinationFolder, &TFlatEdit::Change, this, &TFormMain::FlatEditDestinationFolderChange);
  connect(FlatEditExtCompressor, &TFlatEdit::Change, this, &TFormMain::FlatEditExtCompressorChange);
  connect(FlatCheckBoxExtCompressor, &TFlatCheckBox::Click, this, &TFormMain::FlatCheckBoxExtCompressorClick);
  connect(FlatCheckBoxSpeakOnly, &TFlatCheckBox::Click, this, &TFormMain::FlatCheckBoxSpeakOnlyClick);
  connect(FlatCheckBoxSayBlocks, &TFlatCheckBox::Click, this, &TFormMain::FlatCheckBoxSayBlocksClick);
  connect(FlatCheckBoxEndOfText, &TFlatCheckBox::Click, this, &TFormMain::FlatCheckBoxEndOfTextClick);
  connect(FlatCheckBoxID3, &TFlatCheckBox::Click, this, &TFormMain::FlatCheckBoxID3Click);
  connect(FlatCheckBoxWholeBlocks, &TFlatCheckBox::Click, this, &TFormMain::FlatCheckBoxWholeBlocksClick);
}

void TFormMain::FlatComboBoxVoiceChange() {
  if (Speech != nullptr) {
    // Without an installed voice there is nothing to select.
    if (FlatComboBoxVoice->ItemIndex() >= 0) Speech->SelectVoice(FlatComboBoxVoice->ItemIndex());
  }
  UpdateSettingsBrief();
}

void TFormMain::FlatComboBoxCompressChange() {
  // The index is cast straight to the enumeration, so the entries of the box must stand in the
  // order of TCompression.
  TextProcessor->Compression = static_cast<settings::TCompression>(FlatComboBoxCompress->ItemIndex());
  UpdateSettingsBrief();
}

// The three speed handlers store the value first and then call UpdateBlocks, so that a new split
// can use the new speed. The pitch and gain handlers only store.
void TFormMain::FlatSpinEditIntegerSpeedReadChange() {
  TextProcessor->SpeedRead = FlatSpinEditIntegerSpeedRead->Value();
  UpdateBlocks();
}
void TFormMain::FlatSpinEditIntegerSpeedDialChange() {
  TextProcessor->SpeedDial = FlatSpinEditIntegerSpeedDial->Value();
  UpdateBlocks();
}
void TFormMain::FlatSpinEditIntegerSpeedNoteChange() {
  TextProcessor->SpeedNote = FlatSpinEditIntegerSpeedNote->Value();
  UpdateBlocks();
}
void TFormMain::FlatSpinEditIntegerPitchReadChange() {
  TextProcessor->PitchRead = FlatSpinEditIntegerPitchRead->Value();
}
void TFormMain::FlatSpinEditIntegerPitchDialChange() {
  TextProcessor->PitchDial = FlatSpinEditIntegerPitchDial->Value();
}
void TFormMain::FlatSpinEditIntegerPitchNoteChange() {
  TextProcessor->PitchNote = FlatSpinEditIntegerPitchNote->Value();
}
void TFormMain::FlatSpinEditIntegerGainReadChange() {
  TextProcessor->GainRead = FlatSpinEditIntegerGainRead->Value();
}
void TFormMain::FlatSpinEditIntegerGainDialChange() {
  TextProcessor->GainDial = FlatSpinEditIntegerGainDial->Value();
}
void TFormMain::FlatSpinEditIntegerGainNoteChange() {
  TextProcessor->GainNote = FlatSpinEditIntegerGainNote->Value();
}

void TFormMain::FlatSpinEditIntegerBlockLengthChange() {
  TextProcessor->BlockLength = FlatSpinEditIntegerBlockLength->Value();
  UpdateBlocks();
  UpdateSettingsBrief();
}

void TFormMain::FlatSpinEditIntegerPauseChange() { TextProcessor->Pause = FlatSpinEditIntegerPause->Value(); }

void TFormMain::FlatSpinEditIntegerStartFromChange() {
  TextProcessor->BlockNumber = FlatSpinEditIntegerStartFrom->Value();
  // The block is fetched by the number just stored, so the memo follows each change of the field.
  MemoText->SetText(Cp1251ToQString(TextProcessor->GetBlock(TextProcessor->BlockNumber)));
}

void TFormMain::FlatSpinEditIntegerStartFromExit() {
  if (FlatSpinEditIntegerStartFrom->Text().isEmpty())
    FlatSpinEditIntegerStartFrom->SetValue(FlatSpinEditIntegerStartFrom->MinValue());
}

// Runs on every edit, so a half-typed path is stored as well; nothing here tests whether the file
// exists.
void TFormMain::FlatEditTextFileChange() { TextProcessor->TextFileName = PathOf(FlatEditTextFile->text()); }

void TFormMain::FlatEditDestinationFolderChange() {
  TextProcessor->DestinationFolder = PathOf(FlatEditDestinationFolder->text());
}

void TFormMain::FlatEditExtCompressorChange() {
  TextProcessor->ExtCompressor = PathOf(FlatEditExtCompressor->text());
}

// The path edit and the compression box exclude each other: exactly one of them is enabled.
// Compression itself is left alone, so the earlier choice applies again once the box is cleared.
void TFormMain::FlatCheckBoxExtCompressorClick() {
  const bool on = FlatCheckBoxExtCompressor->Checked();
  FlatEditExtCompressor->setEnabled(on);
  FlatComboBoxCompress->setEnabled(!on);
  TextProcessor->UseExtCompressor = on;
  UpdateSettingsBrief();
}

// Nothing is copied into the processor: the box itself holds this state for the brief and for
// SaveSettings.
void TFormMain::FlatCheckBoxSpeakOnlyClick() { UpdateSettingsBrief(); }

void TFormMain::FlatCheckBoxSayBlocksClick() {
  UpdateBlocks();
  UpdateSettingsBrief();
}

void TFormMain::FlatCheckBoxEndOfTextClick() {
  UpdateBlocks();
  UpdateSettingsBrief();
}

void TFormMain::FlatCheckBoxID3Click() { UpdateSettingsBrief(); }

// Unlike the two switches above that call UpdateBlocks, this one leaves the blocks as they are.
void TFormMain::FlatCheckBoxWholeBlocksClick() { UpdateSettingsBrief(); }

}  // namespace tovik
