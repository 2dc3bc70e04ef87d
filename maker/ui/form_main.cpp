// TFormMain: the window's components and layout, its one-time set-up, its
// shutdown, the run state and the status line.
#include "ui/form_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFileDialog>
#include <QShowEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <exception>

#include "core/cp1251.h"
#include "core/ini_file.h"
#include "core/lang_text.h"
#include "core/text_processor.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/program_folder.h"
#include "ui/block_encoders.h"
#include "ui/glyphs.h"

namespace tovik {

TFormMain* FormMain = nullptr;
std::function<void(int)> TFormMain::SetupStepHook;

namespace {

QString Text(const char* key) { return Cp1251ToQString(GetLangText(key)); }

// The window's font: small and narrow, so that the designed layout holds
// the Russian texts.
QFont WindowFont() {
  QFont font(QStringLiteral("DejaVu Sans Condensed"));
  font.setPixelSize(11);
  return font;
}

template <typename T>
T* Place(T* control, int left, int top, int width, int height) {
  control->setGeometry(left, top, width, height);
  return control;
}

}  // namespace

// ---- creation -----------------------------------------------------------------

TFormMain::TFormMain(QWidget* parent) : QWidget(parent) {
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Tovik"));
  setWindowIcon(TovikIcon());
  setFont(WindowFont());
  CreateComponents();
  // The designed client size; the set-up replaces it when the window is shown.
  setFixedSize(1052, 678);
  SetMessageOwner(this);
  CreateLameCoder();
  ConnectBookEvents();
  ConnectDictionaryEvents();
  ConnectPipelineEvents();
  ConnectSettingsEvents();
  ConnectPanelEvents();
  FormCreate();
}

TFormMain::~TFormMain() {
  FormDestroy();
  // The list's items go with the list after the window's own members: the
  // dictionary index must not follow them.
  ListBoxDic->model()->disconnect(this);
  SetMessageOwner(nullptr);
  if (FormMain == this) FormMain = nullptr;
}

void TFormMain::CreateComponents() {
  // Row 1: the book.
  FlatSpeedButtonOpen = Place(new TFlatSpeedButton(this), 4, 4, 21, 21);
  FlatEditTextFile = Place(new TFlatEdit(this), 27, 4, 273, 20);
  FlatEditTextFile->setReadOnly(true);
  FlatPanelData = Place(new TFlatPanel(this), 302, 4, 150, 21);
  LabelTextData = Place(new TLabel(FlatPanelData), 0, 0, 150, 21);
  LabelTextData->setAlignment(Qt::AlignCenter);
  LabelTextData->SetHint(QString::fromUtf8("Размер файла"));
  FlatSpeedButtonPlay = Place(new TFlatSpeedButton(this), 454, 4, 21, 21);

  // Row 2: the folder and the block to start from.
  FlatSpeedButtonSave = Place(new TFlatSpeedButton(this), 4, 27, 21, 21);
  FlatEditDestinationFolder = Place(new TFlatEdit(this), 27, 27, 330, 20);
  FlatEditDestinationFolder->setReadOnly(true);
  LabelStartFrom = Place(new TLabel(this), 360, 27, 42, 21);
  LabelStartFrom->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FlatSpinEditIntegerStartFrom = Place(new TFlatSpinEditInteger(this), 404, 27, 71, 20);
  FlatSpinEditIntegerStartFrom->SetRange(1, 9999);
  FlatSpinEditIntegerStartFrom->SetIncrement(1);
  FlatSpinEditIntegerStartFrom->SetEditorEnabled(true);
  FlatSpinEditIntegerStartFrom->SetValue(1);
  FlatSpinEditIntegerStartFrom->setEnabled(false);

  // Row 3: the settings brief and the panel buttons.
  FlatSpeedButtonShrink = Place(new TFlatSpeedButton(this), 4, 50, 21, 21);
  FlatEditSettingsBrief = Place(new TFlatEdit(this), 27, 50, 402, 23);
  FlatEditSettingsBrief->setReadOnly(true);
  FlatSpeedButtonAbout = Place(new TFlatSpeedButton(this), 431, 50, 21, 21);
  FlatSpeedButtonShrinkRight = Place(new TFlatSpeedButton(this), 454, 50, 21, 21);

  // The block text, the status line and the progress bar.
  MemoText = Place(new TFlatMemo(this), 4, 80, 471, 129);
  MemoText->setReadOnly(true);
  LabelMessage = Place(new TLabel(this), 4, 217, 471, 13);
  ProgressBarWrite = Place(new TFlatProgressBar(this), 4, 232, 471, 14);
  ProgressBarWrite->setRange(0, 100);

  // The settings panel, below the compact area.
  FlatGroupBoxSettings = Place(new TFlatGroupBox(this), 4, 252, 471, 173);
  QWidget* s = FlatGroupBoxSettings;
  // Rows of 19 pixels: voice and compression; the external compressor;
  // then block length, pause and the grid on the left, the switches on the
  // right.
  LabelVoice = Place(new TLabel(s), 8, 17, 40, 19);
  FlatComboBoxVoice = Place(new TFlatComboBox(s), 50, 17, 150, 19);
  FlatSpeedButtonTest = Place(new TFlatSpeedButton(s), 202, 16, 21, 21);
  LabelCompress = Place(new TLabel(s), 232, 17, 50, 19);
  FlatComboBoxCompress = Place(new TFlatComboBox(s), 284, 17, 179, 19);
  FlatCheckBoxExtCompressor = Place(new TFlatCheckBox(s), 8, 37, 186, 18);
  FlatEditExtCompressor = Place(new TFlatEdit(s), 196, 37, 267, 18);
  FlatEditExtCompressor->setEnabled(false);
  LabelBlockLength = Place(new TLabel(s), 8, 56, 142, 18);
  FlatSpinEditIntegerBlockLength = Place(new TFlatSpinEditInteger(s), 152, 56, 48, 18);
  FlatSpinEditIntegerBlockLength->SetRange(1, 60);
  FlatSpinEditIntegerBlockLength->SetIncrement(1);
  FlatSpinEditIntegerBlockLength->SetValue(5);
  LabelPause = Place(new TLabel(s), 8, 75, 142, 18);
  FlatSpinEditIntegerPause = Place(new TFlatSpinEditInteger(s), 152, 75, 48, 18);
  FlatSpinEditIntegerPause->SetRange(0, 5000);
  FlatSpinEditIntegerPause->SetIncrement(10);
  FlatSpinEditIntegerPause->SetValue(300);

  // The grid of speeds, pitches and volumes: rows narration, dialogue,
  // remarks; columns speed, pitch, volume.
  const int columns[3] = {58, 106, 154};
  LabelSpeed = Place(new TLabel(s), columns[0] - 2, 94, 50, 18);
  LabelPinch = Place(new TLabel(s), columns[1] - 2, 94, 50, 18);
  LabelGain = Place(new TLabel(s), columns[2] - 2, 94, 52, 18);
  for (TLabel* l : {LabelSpeed, LabelPinch, LabelGain}) l->setAlignment(Qt::AlignCenter);
  const int rows[3] = {113, 132, 151};
  LabelRead = Place(new TLabel(s), 8, rows[0], 50, 18);
  LabelDial = Place(new TLabel(s), 8, rows[1], 50, 18);
  LabelNote = Place(new TLabel(s), 8, rows[2], 50, 18);
  TFlatSpinEditInteger** grid[3][3] = {
      {&FlatSpinEditIntegerSpeedRead, &FlatSpinEditIntegerPitchRead, &FlatSpinEditIntegerGainRead},
      {&FlatSpinEditIntegerSpeedDial, &FlatSpinEditIntegerPitchDial, &FlatSpinEditIntegerGainDial},
      {&FlatSpinEditIntegerSpeedNote, &FlatSpinEditIntegerPitchNote, &FlatSpinEditIntegerGainNote}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      auto* spin = Place(new TFlatSpinEditInteger(s), columns[c], rows[r], 46, 18);
      if (c < 2) {
        spin->SetRange(-10, 10);
        spin->SetIncrement(1);
        spin->SetValue(10);
      } else {
        spin->SetRange(10, 100);
        spin->SetIncrement(5);
        spin->SetValue(80);
      }
      *grid[r][c] = spin;
    }
  }

  // The six switches, right of the grid.
  TFlatCheckBox** boxes[6] = {&FlatCheckBoxSpeakOnly, &FlatCheckBoxShutDown, &FlatCheckBoxSayBlocks,
                              &FlatCheckBoxEndOfText, &FlatCheckBoxID3,      &FlatCheckBoxWholeBlocks};
  for (int i = 0; i < 6; ++i) *boxes[i] = Place(new TFlatCheckBox(s), 208, 56 + 19 * i, 255, 18);

  // The dictionary panel, right of the compact area.
  FlatGroupBoxDictionary = Place(new TFlatGroupBox(this), 480, 4, 161, 245);
  QWidget* d = FlatGroupBoxDictionary;
  FlatEditFind = Place(new TFlatEdit(d), 6, 16, 126, 20);
  FlatSpeedButtonFind = Place(new TFlatSpeedButton(d), 134, 16, 21, 21);
  ListBoxDic = Place(new TListBox(d), 6, 40, 149, 130);
  FlatEditText = Place(new TFlatEdit(d), 6, 173, 149, 20);
  FlatEditPron = Place(new TFlatEdit(d), 6, 196, 149, 20);
  TFlatSpeedButton** dicButtons[5] = {&FlatSpeedButtonNew, &FlatSpeedButtonDelete, &FlatSpeedButtonTestWord,
                                      &FlatSpeedButtonPropers, &FlatSpeedButtonSaveDic};
  for (int i = 0; i < 5; ++i) *dicButtons[i] = Place(new TFlatSpeedButton(d), 6 + 23 * i, 220, 21, 21);

  // The about panel; the set-up parks it outside the window.
  FlatPanelInfo = Place(new TFlatPanel(this), 480, 4, 471, 421);
  FlatPanelInfo->setFrameShape(QFrame::StyledPanel);
  FlatPanelInfo->setAutoFillBackground(true);
  FlatPanelLogo = Place(new TFlatPanel(FlatPanelInfo), 0, 0, 64, 421);
  FlatPanelLogo->setAutoFillBackground(true);
  {
    QPalette pal = FlatPanelLogo->palette();
    pal.setColor(QPalette::Window, QColor(36, 64, 112));
    pal.setColor(QPalette::WindowText, Qt::white);
    FlatPanelLogo->setPalette(pal);
  }
  ImageLogo = Place(new TLabel(FlatPanelLogo), 8, 12, 48, 48);
  ImageLogo->setPixmap(TovikLogo(48, 48));
  LabelVersion = Place(new TLabel(FlatPanelLogo), 0, 398, 64, 16);
  LabelVersion->setAlignment(Qt::AlignCenter);
  LabelVersion->setText(QStringLiteral("0.9.0"));
  LabelInfo = Place(new TLabel(FlatPanelInfo), 72, 6, 370, 18);
  {
    QFont bold = font();
    bold.setBold(true);
    LabelInfo->setFont(bold);
  }
  FlatButtonHideAbout = Place(new TFlatButton(FlatPanelInfo), 446, 4, 21, 21);
  MemoInfo = Place(new TFlatMemo(FlatPanelInfo), 72, 28, 395, 345);
  MemoInfo->setReadOnly(true);
  MemoInfo->setTabStopDistance(56);
  LabelEmail = Place(new TLabel(FlatPanelInfo), 72, 380, 395, 16);
  LabelURL = Place(new TLabel(FlatPanelInfo), 72, 400, 395, 16);
  for (TLabel* link : {LabelEmail, LabelURL}) {
    link->setCursor(Qt::PointingHandCursor);
    QPalette pal = link->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 200));
    link->setPalette(pal);
  }
  FlatPanelInfo->raise();

  // Components without a place on the window.
  ImageList = new TImageList();
  CoolTrayIcon = new QSystemTrayIcon(TovikIcon(), this);
  CoolTrayIcon->setToolTip(QStringLiteral("Tovik"));
  psvOpenDialog = new QFileDialog(this);
  psvOpenDialog->setFileMode(QFileDialog::ExistingFiles);
  psvOpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
  psvOpenDialog->setOption(QFileDialog::ReadOnly, false);
}

// ---- life of the window ----------------------------------------------------------

void TFormMain::FormCreate() {
  // The window accepts dropped files; what a drop does is the panels' part.
  setAcceptDrops(true);
  if (QSystemTrayIcon::isSystemTrayAvailable()) CoolTrayIcon->show();
}

void TFormMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Restoring from the tray shows the window again; the set-up runs once.
  if (setupStarted_) return;
  setupStarted_ = true;
  try {
    FormShow();
  } catch (const std::exception& e) {
    ReportException(e);
  } catch (...) {
    ReportUnknownException();
  }
}

void TFormMain::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Minimising hides the window to the tray, where the desktop has one.
  if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) &&
      CoolTrayIcon->isVisible()) {
    QTimer::singleShot(0, this, &QWidget::hide);
  }
}

void TFormMain::closeEvent(QCloseEvent* event) {
  // Closing the window during a run stops the run as the Start/abort button
  // does, with the same clean-up of the unfinished blocks, before the
  // window goes: nothing goes on writing once it is gone.
  StopRunForClose();
  // A book being loaded is given up at once: its converter is ended.
  if (BookLoadStop != nullptr) BookLoadStop->End();
  QWidget::closeEvent(event);
}

void TFormMain::FormShow() {
  auto Step = [](int n) {
    if (SetupStepHook) SetupStepHook(n);
  };
  // 1. The queue of books.
  Step(1);
  Files.clear();
  // 2. The window's sizes, from the layout; the left margin serves as the
  //    bottom and right margin too.
  Step(2);
  SettingsHeight = FlatGroupBoxSettings->y() + FlatGroupBoxSettings->height() + FlatGroupBoxSettings->x();
  DictionaryWidth = FlatGroupBoxDictionary->x() + FlatGroupBoxDictionary->width() + MemoText->x();
  CompactHeight = ProgressBarWrite->y() + ProgressBarWrite->height() + ProgressBarWrite->x();
  CompactWidth = FlatGroupBoxSettings->width() + 2 * FlatGroupBoxSettings->x();
  AboutHeight = FlatSpeedButtonOpen->y() + FlatPanelLogo->height() + FlatSpeedButtonOpen->x();
  // 3. The window opens compact.
  Step(3);
  SetClientHeight(CompactHeight);
  SetClientWidth(CompactWidth);
  // 4. Park the about panel outside any client area the window can have.
  Step(4);
  FlatPanelInfo->move(5000, FlatPanelInfo->y());
  // 5. Edits as high as the buttons.
  Step(5);
  const int h = FlatSpeedButtonOpen->height();
  for (QWidget* w : std::initializer_list<QWidget*>{FlatEditTextFile, FlatEditDestinationFolder,
                                                    FlatEditSettingsBrief, FlatSpinEditIntegerStartFrom,
                                                    FlatEditFind, FlatEditText, FlatEditPron})
    w->resize(w->width(), h);
  // 6. The statistics appear once a book is loaded.
  Step(6);
  FlatPanelData->hide();
  MemoText->clear();
  // 7. Button glyphs.
  Step(7);
  LoadGlyph(FlatSpeedButtonPlay, TGlyph::Start);
  LoadGlyph(FlatSpeedButtonShrink, TGlyph::ShowSettings);
  LoadGlyph(FlatSpeedButtonOpen, TGlyph::OpenBook);
  LoadGlyph(FlatSpeedButtonSave, TGlyph::ChooseFolder);
  LoadGlyph(FlatSpeedButtonTest, TGlyph::Listen);
  LoadGlyph(FlatSpeedButtonAbout, TGlyph::Help);
  LoadGlyph(FlatButtonHideAbout, TGlyph::HideHelp);
  LoadGlyph(FlatSpeedButtonShrinkRight, TGlyph::ShowDictionary);
  LoadGlyph(FlatSpeedButtonNew, TGlyph::NewEntry);
  LoadGlyph(FlatSpeedButtonDelete, TGlyph::DeleteEntry);
  LoadGlyph(FlatSpeedButtonFind, TGlyph::Find);
  LoadGlyph(FlatSpeedButtonPropers, TGlyph::ProperNames);
  LoadGlyph(FlatSpeedButtonSaveDic, TGlyph::SaveDictionary);
  LoadGlyph(FlatSpeedButtonTestWord, TGlyph::Listen);
  // 8, 9. The settings and language files; opening reads nothing yet.
  Step(8);
  // Nothing else touches the settings file while the program runs: it is
  // read once and written once.
  SettingsFile = new TIniFile(ProgramFolder() + "Tovik.ini", TIniFile::TReading::Once);
  Step(9);
  LanguageFile = new TIniFile(ProgramFolder() + "Tovik.lng");
  // 10. The UI texts.
  Step(10);
  ApplyLanguage();
  // 11. The text processor with its defaults.
  Step(11);
  CreateTextProcessor();
  // 12, 13. The speech wrapper, which lists the voices, and the voice list.
  Step(12);
  CreateSpeech();
  Step(13);
  FillVoiceList();
  // 14. The saved settings.
  Step(14);
  LoadSettings();
  // 15. The book that was open last time; the start block keeps its value.
  Step(15);
  OpenTextFile(TextProcessor != nullptr ? TextProcessor->TextFileName : std::string(), false);
  // 16. The pronunciation dictionary.
  Step(16);
  LoadDictionary();
  // 17. The run state.
  Step(17);
  UpdateReadyState();
  // 18. Done: closing the window now saves the dictionary and the settings.
  Step(18);
  SetupPending = false;
}

void TFormMain::FormDestroy() {
  if (destroyed_) return;
  // A window destroyed without being closed stops its run the same way.
  try {
    StopRunForClose();
  } catch (...) {
  }
  destroyed_ = true;
  // 1. Let the voice finish what it is saying.
  try {
    if (Speech != nullptr) SpeakBlankAndWait();
  } catch (...) {
  }
  // 2. Save only what a complete set-up has loaded. Each file is written
  //    whole in one go; one that cannot be written keeps its old contents
  //    and the user is told why. A failed dictionary does not keep the
  //    settings from being saved.
  if (!SetupPending) {
    try {
      SaveDictionary();
    } catch (const std::exception& error) {
      ReportException(error);
    } catch (...) {
    }
    try {
      SettingsFile->BeginUpdate();
      try {
        SaveSettings();
      } catch (...) {
        SettingsFile->EndUpdate();  // the keys written so far
        throw;
      }
      SettingsFile->EndUpdate();
    } catch (const std::exception& error) {
      ReportException(error);
    } catch (...) {
    }
    try {
      ReleaseSpeech();
    } catch (...) {
    }
  }
  // 3. Release the rest.
  try {
    ReleaseTextProcessor();
  } catch (...) {
  }
  delete SettingsFile;
  SettingsFile = nullptr;
  delete LanguageFile;
  LanguageFile = nullptr;
  Files.clear();
  delete Encoders;  // no encoder is left at work
  Encoders = nullptr;
  try {
    ReleaseLameCoder();
  } catch (...) {
  }
  delete ImageList;
  ImageList = nullptr;
}

// ---- run state and status line -----------------------------------------------------

void TFormMain::SetState(TRunState state) {
  State = state;
  switch (state) {
    case TRunState::NotReady:
      FlatSpeedButtonPlay->setEnabled(false);
      FlatSpeedButtonPlay->SetHint(Text("Start"));
      FlatSpeedButtonShrink->setEnabled(true);
      FlatSpeedButtonOpen->setEnabled(true);
      FlatSpeedButtonSave->setEnabled(true);
      FlatSpinEditIntegerStartFrom->setEnabled(false);
      SetStatus(GetLangText("SetData"));
      LoadGlyph(FlatSpeedButtonPlay, TGlyph::Start);
      break;
    case TRunState::Working:
      FlatSpeedButtonPlay->setEnabled(true);
      FlatSpeedButtonPlay->SetHint(Text("Pause"));
      FlatSpeedButtonShrink->setEnabled(false);
      FlatSpeedButtonShrinkRight->setEnabled(false);
      FlatSpeedButtonOpen->setEnabled(false);
      FlatSpeedButtonSave->setEnabled(false);
      FlatSpinEditIntegerStartFrom->setEnabled(false);
      ShowSettings(false);
      ShowDictionary(false);
      LoadGlyph(FlatSpeedButtonPlay, TGlyph::Pause);
      break;
    case TRunState::Ready:
      FlatSpeedButtonPlay->setEnabled(true);
      FlatSpeedButtonPlay->SetHint(Text("Start"));
      FlatSpeedButtonShrink->setEnabled(true);
      FlatSpeedButtonShrinkRight->setEnabled(true);
      FlatSpeedButtonOpen->setEnabled(true);
      FlatSpeedButtonSave->setEnabled(true);
      FlatSpinEditIntegerStartFrom->setEnabled(true);
      SetStatus(GetLangText("PressStart"));
      LoadGlyph(FlatSpeedButtonPlay, TGlyph::Start);
      break;
    default: break;  // only stored
  }
}

void TFormMain::SetStatus(const std::string& text) {
  const QString shown = Cp1251ToQString(text);
  LabelMessage->setText(shown);
  // The main thread may stay busy after this call: show the text now.
  LabelMessage->repaint();
  CoolTrayIcon->setToolTip(shown);
}

void TFormMain::UpdateReadyState() {
  SetState(!FlatEditDestinationFolder->text().isEmpty() && !FlatEditTextFile->text().isEmpty()
               ? TRunState::Ready
               : TRunState::NotReady);
}

// ---- texts -----------------------------------------------------------------------------

void TFormMain::ApplyLanguage() {
  MemoInfo->SetText(Text("Info"));

  LabelStartFrom->setText(Text("Block"));
  LabelVoice->setText(Text("Voice"));
  LabelCompress->setText(Text("Compression"));
  LabelBlockLength->setText(Text("BlockLength"));
  LabelPause->setText(Text("PauseDuration"));
  LabelSpeed->setText(Text("Speed"));
  LabelPinch->setText(Text("Pitch"));
  LabelGain->setText(Text("Gain"));
  LabelRead->setText(Text("Read"));
  LabelDial->setText(Text("Dial"));
  LabelNote->setText(Text("Note"));
  FlatCheckBoxExtCompressor->setText(Text("ExtCompressor"));
  FlatCheckBoxSpeakOnly->setText(Text("cSpeakOnly"));
  FlatCheckBoxShutDown->setText(Text("cShutDown"));
  FlatCheckBoxSayBlocks->setText(Text("cVoiceNum"));
  FlatCheckBoxEndOfText->setText(Text("cAddEndOfText"));
  FlatCheckBoxID3->setText(Text("cAddID3"));
  FlatCheckBoxWholeBlocks->setText(Text("cWholeBlocks"));
  FlatGroupBoxDictionary->setTitle(Text("Dictionary"));
  LabelInfo->setText(Text("AboutProgram"));
  LabelEmail->setText(Text("Email"));
  LabelURL->setText(Text("URL"));
  FlatGroupBoxSettings->setTitle(Text("Settings"));

  FlatSpeedButtonPlay->SetHint(Text("Start"));
  FlatSpeedButtonShrink->SetHint(Text("Settings"));
  FlatSpeedButtonOpen->SetHint(Text("ChooseText"));
  FlatSpeedButtonSave->SetHint(Text("ChooseFolder"));
  FlatSpeedButtonTest->SetHint(Text("Test"));
  FlatEditTextFile->SetHint(Text("Text"));
  FlatEditDestinationFolder->SetHint(Text("Folder"));
  FlatSpeedButtonAbout->SetHint(Text("About"));
  FlatButtonHideAbout->SetHint(Text("HideAbout"));
  FlatEditFind->SetHint(Text("EnterWordToFind"));
  FlatEditText->SetHint(Text("WordText"));
  FlatEditPron->SetHint(Text("WordPron"));
  FlatSpeedButtonFind->SetHint(Text("FindWord"));
  FlatSpeedButtonDelete->SetHint(Text("DelWord"));
  FlatSpeedButtonNew->SetHint(Text("AddWord"));
  FlatSpeedButtonTestWord->SetHint(Text("TestWord"));
  ListBoxDic->SetHint(Text("Dictionary"));
  FlatSpeedButtonShrinkRight->SetHint(Text("Dictionary"));
  FlatSpeedButtonPropers->SetHint(Text("AddPropers"));
  FlatSpeedButtonSaveDic->SetHint(Text("SaveDic"));
  MemoText->SetHint(Text("Contens"));

  for (const char* key : {"256", "128", "32", "16", "8", "wav"}) FlatComboBoxCompress->addItem(Text(key));

  OpenDialogFilter = GetLangText("TextFiles") +
                     " (*.fb2;*.txt;*.htm;*.html;*.rtf;*.doc)|*.fb2;*.txt;*.htm;*.html;*.rtf;*.doc";
  // The dialog takes "name (patterns separated by blanks)".
  psvOpenDialog->setNameFilter(Text("TextFiles") + QStringLiteral(" (*.fb2 *.txt *.htm *.html *.rtf *.doc)"));
}

void TFormMain::LoadGlyph(TFlatSpeedButton* button, TGlyph image) {
  const int index = static_cast<int>(image);
  button->SetGlyph(ImageList->Image(index), index);
}

void TFormMain::SetClientWidth(int w) { setFixedSize(w, height()); }

void TFormMain::SetClientHeight(int h) { setFixedSize(width(), h); }

}  // namespace tovik
