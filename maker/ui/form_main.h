// TFormMain: Tovik's one window. It holds every control of the window, the
// window's own fields, and the operations of its life: the one-time set-up
// when it is first shown, the run state, the status line and the shutdown.
//
// Several files implement TFormMain, one per area of the window; the
// operations below are grouped by area, each group under the name of its file.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/dictionary.h"
#include "ui/flat_controls.h"

class QCloseEvent;
class QFileDialog;
class QSystemTrayIcon;

namespace tovik {

class TBlockEncoders;
struct TBlockOutcome;
class TProgramStop;
class TImageList;
enum class TGlyph : int;
class TIniFile;
class TLameCoder;
class TSpeech;
class TVoiceThread;

// The run state: whether Start can begin a run, a run is going on, or the
// window waits for a book or a destination folder. SetState stores any value
// it is given; only these three set the commands.
enum class TRunState : uint8_t { NotReady = 0, Working = 1, Ready = 2 };

class TFormMain : public QWidget {
  Q_OBJECT

 public:
  explicit TFormMain(QWidget* parent = nullptr);
  ~TFormMain() override;

  // ---- components -------------------------------------------------------
  // Top rows: book, folder, settings brief.
  TFlatSpeedButton* FlatSpeedButtonOpen = nullptr;
  TFlatEdit* FlatEditTextFile = nullptr;
  TFlatSpeedButton* FlatSpeedButtonPlay = nullptr;
  TFlatSpeedButton* FlatSpeedButtonSave = nullptr;
  TFlatEdit* FlatEditDestinationFolder = nullptr;
  TLabel* LabelStartFrom = nullptr;
  TFlatSpinEditInteger* FlatSpinEditIntegerStartFrom = nullptr;
  TFlatSpeedButton* FlatSpeedButtonShrink = nullptr;
  TFlatEdit* FlatEditSettingsBrief = nullptr;
  TFlatSpeedButton* FlatSpeedButtonAbout = nullptr;
  TFlatSpeedButton* FlatSpeedButtonShrinkRight = nullptr;
  // Block text, status line, progress, book statistics.
  TFlatMemo* MemoText = nullptr;
  TLabel* LabelMessage = nullptr;
  TFlatPanel* FlatPanelData = nullptr;
  TLabel* LabelTextData = nullptr;
  TFlatProgressBar* ProgressBarWrite = nullptr;

  // Settings panel.
  TFlatGroupBox* FlatGroupBoxSettings = nullptr;
  TLabel* LabelVoice = nullptr;
  TFlatComboBox* FlatComboBoxVoice = nullptr;
  TFlatSpeedButton* FlatSpeedButtonTest = nullptr;
  TLabel* LabelCompress = nullptr;
  TFlatComboBox* FlatComboBoxCompress = nullptr;
  TFlatCheckBox* FlatCheckBoxExtCompressor = nullptr;
  TFlatEdit* FlatEditExtCompressor = nullptr;
  TLabel* LabelBlockLength = nullptr;
  TFlatSpinEditInteger* FlatSpinEditIntegerBlockLength = nullptr;
  TLabel* LabelPause = nullptr;
  TFlatSpinEditInteger* FlatSpinEditIntegerPause = nullptr;
  TLabel* LabelSpeed = nullptr;
  TLabel* LabelPinch = nullptr;
  TLabel* LabelGain = nullptr;
  TLabel* LabelRead = nullptr;
  TLabel* LabelDial = nullptr;
  TLabel* LabelNote = nullptr;
  TFlatSpinEditInteger* FlatSpinEditIntegerSpeedRead = nullptr;
  TFlatSpinEditInteger* FlatSpinEditIntegerPitchRead = nullptr;
  TFlatSpinEditInteger* FlatSpinEditIntegerGainRead = nullptr;
  TFlatSpinEditInteger* FlatSpinEditIntegerSpeedDial = nullptr;
  TFlatSpinEditInteger* FlatSpinEditIntegerPitchDial = nullptr;
  TFlatSpinEditInteger* FlatSpinEditIntegerGainDial = nullptr;
  TFlatSpinEditInteger* FlatSpinEditIntegerSpeedNote = nullptr;
  TFlatSpinEditInteger* FlatSpinEditIntegerPitchNote = nullptr;
  TFlatSpinEditInteger* FlatSpinEditIntegerGainNote = nullptr;
  TFlatCheckBox* FlatCheckBoxSpeakOnly = nullptr;
  TFlatCheckBox* FlatCheckBoxShutDown = nullptr;
  TFlatCheckBox* FlatCheckBoxSayBlocks = nullptr;
  TFlatCheckBox* FlatCheckBoxEndOfText = nullptr;
  TFlatCheckBox* FlatCheckBoxID3 = nullptr;
  TFlatCheckBox* FlatCheckBoxWholeBlocks = nullptr;

  // Dictionary panel.
  TFlatGroupBox* FlatGroupBoxDictionary = nullptr;
  TFlatEdit* FlatEditFind = nullptr;
  TFlatSpeedButton* FlatSpeedButtonFind = nullptr;
  TListBox* ListBoxDic = nullptr;
  TFlatEdit* FlatEditText = nullptr;
  TFlatEdit* FlatEditPron = nullptr;
  TFlatSpeedButton* FlatSpeedButtonNew = nullptr;
  TFlatSpeedButton* FlatSpeedButtonDelete = nullptr;
  TFlatSpeedButton* FlatSpeedButtonTestWord = nullptr;
  TFlatSpeedButton* FlatSpeedButtonPropers = nullptr;
  TFlatSpeedButton* FlatSpeedButtonSaveDic = nullptr;

  // About panel.
  TFlatPanel* FlatPanelInfo = nullptr;
  TFlatPanel* FlatPanelLogo = nullptr;
  TLabel* ImageLogo = nullptr;
  TLabel* LabelVersion = nullptr;
  TLabel* LabelInfo = nullptr;
  TFlatMemo* MemoInfo = nullptr;
  TLabel* LabelEmail = nullptr;
  TLabel* LabelURL = nullptr;
  TFlatButton* FlatButtonHideAbout = nullptr;

  // Components without a place on the window.
  TImageList* ImageList = nullptr;
  QSystemTrayIcon* CoolTrayIcon = nullptr;  // always exists; shown where the desktop has a tray
  QFileDialog* psvOpenDialog = nullptr;     // the open dialog; its filter is set by ApplyLanguage
  std::string OpenDialogFilter;             // that filter as the UI texts give it (code page 1251)
  TLameCoder* LameCoder = nullptr;          // made by CreateLameCoder

  // ---- own fields -------------------------------------------------------
  TRunState State = TRunState::NotReady;
  bool SettingsShown = false;
  bool DictionaryShown = false;
  bool SettingsShownBeforeAbout = false;
  int32_t SettingsHeight = 0;
  int32_t DictionaryWidth = 0;
  int32_t CompactHeight = 0;
  int32_t CompactWidth = 0;
  int32_t AboutHeight = 0;
  bool DicEditLock = false;
  int32_t FileIndex = 0;
  int32_t ParagraphIndex = 0;
  std::vector<std::string> Files;       // queue of books (paths, the system's bytes)
  std::vector<std::string> Paragraphs;  // the current block's paragraphs with markup
  bool AbortRequested = false;
  TVoiceThread* VoiceThread = nullptr;
  bool SetupPending = true;
  TSpeech* Speech = nullptr;

  // ---- life of the window and run state (form_main.cpp) ----------------
  void FormCreate();
  void FormShow();
  void FormDestroy();
  void SetState(TRunState state);
  void SetStatus(const std::string& text);  // code page 1251
  void UpdateReadyState();
  void ApplyLanguage();
  // Puts picture `image` of ImageList on `button`.
  void LoadGlyph(TFlatSpeedButton* button, TGlyph image);
  // Client area size (the window is exactly its client area).
  int ClientWidth() const { return width(); }
  int ClientHeight() const { return height(); }
  void SetClientWidth(int w);
  void SetClientHeight(int h);
  // True once the one-time set-up has begun (it never runs twice).
  bool SetupStarted() const { return setupStarted_; }
  // Test hook: runs with the number of each set-up step (1 to 18) before
  // the step; a hook that throws makes the set-up fail at that step.
  static std::function<void(int step)> SetupStepHook;
  // True once the destroy event has begun: no new paragraph may start then.
  bool Destroying() const { return destroyed_; }

  // ---- Book loading and blocks (form_main_book.cpp) ---------------------
  void CreateTextProcessor();   // set-up: TextProcessor := new TTextProcessor
  void ReleaseTextProcessor();  // destroy: release TextProcessor
  bool OpenTextFile(const std::string& path, bool resetStartBlock);
  TProgramStop* BookLoadStop = nullptr;  // the load in progress, which a close of the window ends
  void UpdateBlocks();
  void ConnectBookEvents();  // binds the book controls' events to their handlers

  // ---- Speech and the MP3 writer (form_main_speech.cpp) -----------------
  void CreateSpeech();       // set-up: Speech := new TSpeech (lists the voices)
  void FillVoiceList();      // set-up: items of FlatComboBoxVoice := Speech's voice names
  void SpeakBlankAndWait();  // destroy: speak " " and wait until the voice is idle
  void ReleaseSpeech();      // destroy: release Speech

  void CreateLameCoder();   // creation: LameCoder with its design values
  void ReleaseLameCoder();  // destroy

  // ---- Dictionary (form_main_dictionary.cpp) ----------------------------
  void LoadDictionary();
  void SaveDictionary();
  void ConnectDictionaryEvents();
  bool DicEditsCleared = false;                        // a search found nothing: the edits show no entry
  std::vector<std::string> DictionaryEntries() const;  // the items of ListBoxDic, code page 1251
  TDictionaryIndex DictionaryIndex;  // the items of ListBoxDic, kept with every change of the list
  int FindInDictionary(const std::string& word, bool exact);
  void ListBoxDicClick();
  void FlatEditTextChange();
  void FlatEditPronChange();
  void FlatSpeedButtonFindClick();
  void FlatEditFindKeyPress(char key);
  void FlatSpeedButtonNewClick();
  void FlatSpeedButtonDeleteClick();
  void FlatSpeedButtonTestWordClick();
  void FlatEditPronKeyDown(int key);  // Qt key code
  void FlatSpeedButtonPropersClick();

  // ---- Pipeline (form_main_pipeline.cpp) --------------------------------
  void FlatSpeedButtonPlayClick();
  void ConnectPipelineEvents();
  void StartBlock();
  void SpeakNextParagraph();
  void VoiceThreadTerminate(int32_t result);  // a worker's termination notification
  // The speakers or the block's WAV file failed (result: the voice layer's
  // code): the run ends at the block, as an abort ends it, with a message.
  void EndRunOnVoiceFailure(int32_t result);
  void FinishBlock();
  void NextBlock();
  void LameCoderProgress(uint16_t percent);
  uint32_t RunNumber = 0;  // counts the Starts: a late step of an earlier run does not go on into a later one
  // MP3 output: the voice hands each spoken block to the encoders, which
  // encode and tag it on threads of their own, and goes on with the next.
  TBlockEncoders* Encoders = nullptr;
  void MakeEncoders(int encoders);  // between runs: a new set of that many encoders
  // Blocks the encoders may hold at once: one encoding and one waiting per
  // encoder. With that many, the voice waits before its next block.
  int EncoderCapacity() const;
  // What the voice does: speaks the current block, waits for an encoder to
  // take a further block, or has spoken the book's last block.
  enum class TVoicePhase { Speaking, WaitingForEncoder, Done };
  TVoicePhase VoicePhase = TVoicePhase::Speaking;
  std::string BlockBase;                         // the file base of the block the voice speaks
  std::shared_ptr<TProgramStop> CompressorStop;  // ends the external compressor of the run
  bool TaggerStartFailureShown = false;          // each failure of the tagger is told once a run
  bool TaggerExitFailureShown = false;
  void BlockEncoded(const TBlockOutcome& outcome);  // an encoder's report (main thread)
  void ShowEncoding();  // status and progress of the lowest block the encoders hold
  void EndOfBook();     // the book's last block is finished
  // Stops the run at once: the voice, every encoder and tagger, the
  // compressor; removes the unfinished blocks' files, and the next Start
  // begins at the lowest unfinished block (failedBlock counts as one).
  void StopRun(int32_t failedBlock = 0);
  // StopRun when a run is in progress, then lets the voice's last
  // notification clean up its block: the window may go then.
  void StopRunForClose();

  // ---- Settings (form_main_settings.cpp) --------------------------------
  void LoadSettings();
  void SaveSettings();
  void UpdateSettingsBrief();
  void ConnectSettingsEvents();
  void FlatComboBoxVoiceChange();
  void FlatComboBoxCompressChange();
  void FlatSpinEditIntegerSpeedReadChange();
  void FlatSpinEditIntegerSpeedDialChange();
  void FlatSpinEditIntegerSpeedNoteChange();
  void FlatSpinEditIntegerPitchReadChange();
  void FlatSpinEditIntegerPitchDialChange();
  void FlatSpinEditIntegerPitchNoteChange();
  void FlatSpinEditIntegerGainReadChange();
  void FlatSpinEditIntegerGainDialChange();
  void FlatSpinEditIntegerGainNoteChange();
  void FlatSpinEditIntegerBlockLengthChange();
  void FlatSpinEditIntegerPauseChange();
  void FlatSpinEditIntegerStartFromChange();
  void FlatSpinEditIntegerStartFromExit();
  void FlatEditTextFileChange();
  void FlatEditDestinationFolderChange();
  void FlatEditExtCompressorChange();
  void FlatCheckBoxExtCompressorClick();
  void FlatCheckBoxSpeakOnlyClick();
  void FlatCheckBoxSayBlocksClick();
  void FlatCheckBoxEndOfTextClick();
  void FlatCheckBoxID3Click();
  void FlatCheckBoxWholeBlocksClick();

  // ---- Panels and commands (form_main_panels.cpp) -----------------------
  void ShowSettings(bool show);
  void ShowDictionary(bool show);
  void ConnectPanelEvents();
  // The layout is drawn in device-independent pixels, 96 to the inch.
  static constexpr int PixelsPerInch = 96;
  bool AboutShown() const;  // the about panel lies over the compact area
  void FlatSpeedButtonShrinkClick();
  void FlatSpeedButtonShrinkRightClick();
  void FlatSpeedButtonOpenClick();
  void FlatSpeedButtonSaveClick();
  void FlatSpeedButtonTestClick();
  void FlatSpeedButtonAboutClick();
  void FlatButtonHideAboutClick();
  void LabelEmailMouseEnter();
  void LabelEmailMouseLeave();
  void LabelEmailClick();
  void LabelURLMouseEnter();
  void LabelURLMouseLeave();
  void LabelURLClick();
  void FlatSpeedButtonSaveDicClick();
  void CoolTrayIconClick();
  // A key pressed anywhere in the window, before the focused control sees
  // it (Qt key code); true when the key is used up.
  bool FormKeyDown(int key, Qt::KeyboardModifiers shift);
  // Files and folders dropped on the window, as full paths (the system's bytes).
  void WMDropFiles(const std::vector<std::string>& items);

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateComponents();
  bool setupStarted_ = false;
  bool destroyed_ = false;
};

// The program's one window (created by the program entry).
extern TFormMain* FormMain;

}  // namespace tovik
