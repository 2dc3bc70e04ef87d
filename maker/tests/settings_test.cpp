// The settings file "Tovik.ini" and the settings controls: first start,
// clamping, voice and compression indexes, switches, the brief, the start
// block, the order of the saved keys, a restart, and a file that cannot be
// written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractItemView>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QScreen>
#include <QScrollBar>

#include <sys/fsuid.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "core/cp1251.h"
#include "core/ini_file.h"
#include "core/lang_text.h"
#include "core/settings.h"
#include "core/text_processor.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "speech/speech.h"
#include "ui/flat_controls.h"
#include "ui/form_main.h"
#include "test_support.h"

using namespace tovik;

namespace fs = std::filesystem;

namespace {

using tovik_test::Lang;

using tovik_test::ReadFile;

// Each test may write an ini file first, then calls Open, which loads it, and Close, which saves
// it. What was saved can be checked only after Close.
class SettingsTest : public tovik_test::WindowTest<TMessage> {
 protected:
  SettingsTest() : WindowTest("tovik-settings-") {}
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    WindowTest::SetUp();
    ProvideSpeech();
  }
  // Replaces the whole file, with the body placed under [Main]. The temporary stream is closed at
  // the end of the statement, so the file is complete before Open reads it.
  void WriteIni(const std::string& body) { std::ofstream(Ini(), std::ios::binary) << "[Main]\r\n" << body; }
  fs::path Ini() const { return folder_ / "Tovik.ini"; }
  // Reads the file from disk anew on each call, so it shows what was really saved and not what the
  // program holds. The default tells an absent key from an empty value.
  std::string Saved(const char* key) { return TIniFile(Ini().string()).ReadString("Main", key, "<missing>"); }
};

TEST_F(SettingsTest, FirstStartBeginsWithUsualVoiceValuesAndSavesAllKeysInOrder) {
  TFormMain* f = Open();
  const TTextProcessor& tp = *TextProcessor;
  EXPECT_EQ(f->FlatSpinEditIntegerSpeedRead->Value(), 0);
  EXPECT_EQ(f->FlatSpinEditIntegerGainRead->Value(), 100);
  EXPECT_EQ(f->FlatSpinEditIntegerPitchDial->Value(), 2);
  EXPECT_EQ(f->FlatSpinEditIntegerPitchNote->Value(), -2);
  EXPECT_EQ(
      std::vector<int>({tp.SpeedRead, tp.PitchRead, tp.GainRead, tp.SpeedDial, tp.PitchDial, tp.GainDial,
                        tp.SpeedNote, tp.PitchNote, tp.GainNote, tp.BlockLength, tp.Pause}),
      std::vector<int>({0, 0, 100, 1, 2, 100, 0, -2, 90, 5, 300}));
  EXPECT_EQ(f->FlatComboBoxCompress->ItemIndex(), 0);
  EXPECT_EQ(tp.BlockNumber, 1);
  Close();

  // The new file holds the 24 keys in their order, and nothing else.
  std::istringstream lines(ReadFile(Ini()));
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "[Main]\r");
  std::vector<std::string> keys;
  while (std::getline(lines, line))
    if (!line.empty()) keys.push_back(line.substr(0, line.find('=')));
  EXPECT_EQ(keys, std::vector<std::string>(settings::kKeys.begin(), settings::kKeys.end()));
  EXPECT_EQ(Saved("SpeakOnly"), "N");
  EXPECT_EQ(Saved("PitchNote"), "-2");
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SettingsTest, StoredNumbersAreClampedToTheirControls) {
  WriteIni(
      "SpeedRead=25\r\nGainRead=5\r\nBlockLength=0\r\nPause=7000\r\nGainDial=80\r\nSpeedDial=10\r\n"
      "PitchRead=abc\r\nSpeedNote= -3 \r\n");
  TFormMain* f = Open();
  const TTextProcessor& tp = *TextProcessor;
  struct Case {
    TFlatSpinEditInteger* control;
    int32_t field;
    int expected;
  } cases[] = {
      {f->FlatSpinEditIntegerSpeedRead, tp.SpeedRead, 10},
      {f->FlatSpinEditIntegerGainRead, tp.GainRead, 10},
      {f->FlatSpinEditIntegerBlockLength, tp.BlockLength, 1},
      {f->FlatSpinEditIntegerPause, tp.Pause, 5000},
      {f->FlatSpinEditIntegerGainDial, tp.GainDial, 80},
      {f->FlatSpinEditIntegerSpeedDial, tp.SpeedDial, 10},
      // not a number: the field's current value (the start value 100, clamped)
      {f->FlatSpinEditIntegerPitchRead, tp.PitchRead, 10},
      {f->FlatSpinEditIntegerSpeedNote, tp.SpeedNote, -3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.control->Value(), c.expected);
    EXPECT_EQ(c.field, c.expected);
  }
}

TEST_F(SettingsTest, VoiceAndCompressionIndexesOutsideTheirListsAndSwitches) {
  WriteIni(
      "Voice=7000\r\nCompression=9\r\nSpeakOnly=y\r\nShutDown=Yes\r\nVoiceNumeration=1\r\n"
      "EndOfText=\"Y\"\r\nID3=Y\r\nWholeBlocks=N\r\n");
  TFormMain* f = Open();
  ASSERT_GT(f->FlatComboBoxVoice->count(), 0);
  EXPECT_EQ(f->FlatComboBoxVoice->ItemIndex(), 0);
  EXPECT_EQ(f->Speech->VoiceIndex, 0);
  EXPECT_EQ(f->FlatComboBoxCompress->ItemIndex(), -1);
  EXPECT_EQ(TextProcessor->Compression, settings::TCompression::None);
  EXPECT_TRUE(f->FlatEditSettingsBrief->toolTip().endsWith(Lang("WritingToFile") + ": "));
  // Only a capital Y (quotes removed by the file's rules) turns a switch on.
  EXPECT_FALSE(f->FlatCheckBoxSpeakOnly->Checked());
  EXPECT_FALSE(f->FlatCheckBoxShutDown->Checked());
  EXPECT_FALSE(f->FlatCheckBoxSayBlocks->Checked());
  EXPECT_TRUE(f->FlatCheckBoxEndOfText->Checked());
  EXPECT_TRUE(f->FlatCheckBoxID3->Checked());
  Close();
  EXPECT_EQ(Saved("Voice"), "0");
  EXPECT_EQ(Saved("Compression"), "-1");
  EXPECT_EQ(Saved("EndOfText"), "Y");
  EXPECT_EQ(Saved("SpeakOnly"), "N");
}

TEST_F(SettingsTest, TheBriefFollowsVoiceOutputAndCompressor) {
  WriteIni("Compression=2\r\nIsExtCompressor=Y\r\nExtCompressor=/usr/bin/flac\r\nBlockLength=7\r\n");
  TFormMain* f = Open();
  const QString voice = Lang("Voice") + ": " + f->FlatComboBoxVoice->SelectedText();
  // The external compressor and the built-in list exclude each other: one control is enabled while
  // the other is disabled, although the stored index 2 is kept for later.
  EXPECT_TRUE(f->FlatEditExtCompressor->isEnabled());
  EXPECT_FALSE(f->FlatComboBoxCompress->isEnabled());
  EXPECT_TRUE(TextProcessor->UseExtCompressor);
  EXPECT_EQ(TextProcessor->ExtCompressor, "/usr/bin/flac");
  EXPECT_EQ(f->FlatEditSettingsBrief->text(), voice + ", " + Lang("WritingToFile"));
  EXPECT_EQ(f->FlatEditSettingsBrief->toolTip(), voice + "\r\n" + Lang("BlockLength") + ": 7\r\n" +
                                                     Lang("WritingToFile") + ": " + Lang("ExtCompressor"));

  // With the external compressor off, the tool tip goes back to the list entry at the stored index
  // 2.
  f->FlatCheckBoxExtCompressor->SetChecked(false);
  EXPECT_FALSE(TextProcessor->UseExtCompressor);
  EXPECT_TRUE(f->FlatComboBoxCompress->isEnabled());
  EXPECT_TRUE(f->FlatEditSettingsBrief->toolTip().endsWith(": " + Lang("32")));

  // Reading aloud writes no file, so the compressor disappears from the tool tip.
  f->FlatCheckBoxSpeakOnly->SetChecked(true);
  EXPECT_EQ(f->FlatEditSettingsBrief->text(), voice + ", " + Lang("ReadingAloud"));
  EXPECT_TRUE(f->FlatEditSettingsBrief->toolTip().endsWith("\r\n" + Lang("ReadingAloud")));

  // A step in the control reaches the text processor and the tool tip at once, from 7 to 8,
  // without a save.
  f->FlatSpinEditIntegerBlockLength->StepUp();
  EXPECT_EQ(TextProcessor->BlockLength, 8);
  EXPECT_TRUE(f->FlatEditSettingsBrief->toolTip().contains(Lang("BlockLength") + ": 8\r\n"));
}

TEST_F(SettingsTest, StartBlockFollowsTypingAndAnEmptyControlBecomesOne) {
  WriteIni("StartFrom=12\r\n");
  TFormMain* f = Open();
  EXPECT_EQ(TextProcessor->BlockNumber, 12);  // no book: not brought back yet
  TFlatSpinEditInteger* start = f->FlatSpinEditIntegerStartFrom;
  // Typing is not clamped: 0 is taken over as it stands. A lone minus is not a number yet, so the
  // last number stays. Only leaving the empty control, done here by calling the exit handler, puts
  // 1 in.
  start->SetText("0");
  EXPECT_EQ(TextProcessor->BlockNumber, 0);
  start->SetText("-");
  EXPECT_EQ(TextProcessor->BlockNumber, 0);
  start->SetText("");
  f->FlatSpinEditIntegerStartFromExit();
  EXPECT_EQ(start->Text(), "1");
  EXPECT_EQ(TextProcessor->BlockNumber, 1);
}

TEST_F(SettingsTest, SettingsSurviveARestartAndForeignLinesSurviveASave) {
  std::ofstream(Ini(), std::ios::binary)
      << "; my notes\r\n[Other]\r\nA=1\r\n[Main]\r\nUnknown=keep\r\nPause=10\r\n";
  {
    TFormMain* f = Open();
    f->FlatSpinEditIntegerSpeedRead->StepDown();
    f->FlatSpinEditIntegerPitchDial->StepUp();
    f->FlatSpinEditIntegerGainNote->StepDown();
    f->FlatSpinEditIntegerPause->StepUp();
    f->FlatComboBoxCompress->SetItemIndex(5);
    f->FlatComboBoxCompressChange();
    f->FlatCheckBoxWholeBlocks->SetChecked(true);
    f->FlatCheckBoxExtCompressor->SetChecked(true);
    f->FlatEditExtCompressor->setText("/opt/Мой компрессор/enc");
    f->FlatEditDestinationFolder->setText("/tmp/Книги");
    Close();
  }
  const std::string saved = ReadFile(Ini());
  EXPECT_EQ(saved.rfind("; my notes\r\n[Other]\r\nA=1\r\n[Main]\r\nUnknown=keep\r\nPause=20\r\n", 0), 0u)
      << saved;

  TFormMain* f = Open();
  const TTextProcessor& tp = *TextProcessor;
  EXPECT_EQ(tp.SpeedRead, 9);  // the controls show 10 before loading and the file held no speed
  EXPECT_EQ(tp.PitchDial, 10);
  EXPECT_EQ(tp.Pause, 20);
  EXPECT_EQ(tp.Compression, settings::TCompression::Wav);
  EXPECT_TRUE(f->FlatCheckBoxWholeBlocks->Checked());
  EXPECT_TRUE(tp.UseExtCompressor);
  EXPECT_EQ(tp.ExtCompressor, "/opt/Мой компрессор/enc");
  EXPECT_EQ(tp.DestinationFolder, "/tmp/Книги");
  EXPECT_EQ(f->FlatEditDestinationFolder->text(), QString::fromUtf8("/tmp/Книги"));
}

// The window reads Tovik.ini once at its start and writes it once when it
// closes, however long the file is; the lines it does not know stay where
// they were. The file system's own notices count the opens and the writes.
TEST_F(SettingsTest, TheFileIsReadOnceAndWrittenOnceAndKeepsItsOtherLines) {
  const std::string blanks(100000, '\n');
  std::ofstream(Ini(), std::ios::binary) << "[Main]\nPause=40\n" << blanks << "[Other]\nKept=1\n";
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, folder_.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_MOVED_TO), 0);
  // The events on Tovik.ini so far, of the kinds asked for.
  std::vector<uint32_t> seen;
  auto events = [watch, &seen](uint32_t mask) {
    alignas(inotify_event) char buffer[65536];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
      for (char* p = buffer; p < buffer + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if (e->len > 0 && std::string(e->name) == "Tovik.ini") seen.push_back(e->mask);
        p += sizeof(inotify_event) + e->len;
      }
    }
    int count = 0;
    for (uint32_t m : seen) count += (m & mask) != 0;
    return count;
  };
  TFormMain* f = Open();
  EXPECT_EQ(f->FlatSpinEditIntegerPause->Value(), 40);
  EXPECT_EQ(events(IN_OPEN), 1);
  EXPECT_EQ(events(IN_CLOSE_WRITE | IN_MOVED_TO), 0);
  Close();
  EXPECT_EQ(events(IN_OPEN), 1);
  EXPECT_EQ(events(IN_CLOSE_WRITE | IN_MOVED_TO), 1);  // the whole file, put in place once
  ::close(watch);

  const std::string saved = ReadFile(Ini());
  EXPECT_EQ(saved.rfind("[Main]\nPause=40\nTextFileName=", 0), 0u) << saved.substr(0, 80);
  EXPECT_NE(saved.find("IsExtCompressor=N\r\n" + blanks + "[Other]\nKept=1\n"), std::string::npos);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SettingsTest, AFileThatCannotBeWrittenKeepsWhatItHolds) {
  const std::string before = "[Main]\r\nPause=40\r\nShutDown=Y\r\n";
  std::ofstream(Ini(), std::ios::binary) << before;
  ::chmod(Ini().c_str(), 0444);
  TFormMain* f = Open();
  f->FlatSpinEditIntegerPause->StepUp();
  // Even the superuser is refused while the file system sees another user.
  const bool root = ::geteuid() == 0;
  if (root) ::setfsuid(65534);
  Close();
  if (root) ::setfsuid(0);
  EXPECT_EQ(ReadFile(Ini()), before);
  // The user is told that neither the dictionary nor the settings (the
  // folder refuses both) were saved.
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[0].Kind, TMessageKind::Error);
  EXPECT_TRUE(messages_[0].Text.contains("Tovik.dic")) << messages_[0].Text.toStdString();
  EXPECT_EQ(messages_[1].Kind, TMessageKind::Error);
  EXPECT_TRUE(messages_[1].Text.contains("Tovik.ini")) << messages_[1].Text.toStdString();
}

}  // namespace

// Window tests need a QApplication before the first widget, so this program brings its own main.
int main(int argc, char** argv) { return tovik_test::RunWindowTests(argc, argv); }

namespace {

// The items of a list as the closed box draws them at the designed size:
// every one in a font that is still read easily, whole, or (where even the
// narrowest such font cannot hold it) shortened with "…" and whole in the
// tooltip. Returns the number of items shortened.
int ExpectItemsReadable(TFlatComboBox* box, const char* what) {
  EXPECT_GT(box->count(), 0) << what;
  const int room = box->LabelWidth();
  EXPECT_GT(room, 100) << what;
  int shortened = 0;
  for (int i = 0; i < box->count(); ++i) {
    const QString text = box->itemText(i);
    const QFont f = box->LabelFont(text);
    const QString shown = box->LabelText(text);
    EXPECT_LE(QFontMetrics(f).horizontalAdvance(shown), room) << what << ": " << text.toStdString();
    EXPECT_GE(QFontInfo(f).pixelSize(), TFlatComboBox::MinPixelSize) << what << ": " << text.toStdString();
    box->SetItemIndex(i);
    if (shown == text) {
      EXPECT_TRUE(box->toolTip().isEmpty()) << what << ": " << text.toStdString();
      continue;
    }
    ++shortened;
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << what << ": " << shown.toStdString();
    EXPECT_EQ(box->toolTip(), text);
  }
  return shortened;
}

}  // namespace

TEST_F(SettingsTest, EveryItemOfTheListsIsReadableInTheClosedBoxAndLongListsScroll) {
  TFormMain* f = Open();
  f->ShowSettings(true);
  QApplication::processEvents();
  EXPECT_EQ(ExpectItemsReadable(f->FlatComboBoxCompress, "compression"), 0);
  // the voices' names are whole but for a few very long ones
  const int shortened = ExpectItemsReadable(f->FlatComboBoxVoice, "voice");
  EXPECT_LE(shortened * 10, f->FlatComboBoxVoice->count()) << shortened;
  EXPECT_EQ(f->FlatComboBoxVoice->LabelText(f->FlatComboBoxVoice->itemText(0)),
            f->FlatComboBoxVoice->itemText(0));
  // an item that fits keeps the box's own font
  EXPECT_EQ(f->FlatComboBoxCompress->LabelFont(QStringLiteral("wav")), f->FlatComboBoxCompress->font());
  // the box's own font does not hold the longest compression item: it is narrowed, not cut
  const QString longest = Cp1251ToQString(GetLangText("8"));
  EXPECT_GT(QFontMetrics(f->FlatComboBoxCompress->font()).horizontalAdvance(longest),
            f->FlatComboBoxCompress->LabelWidth());

  // the voice list opens with some rows and a scroll bar, Russian voices first
  TFlatComboBox* voices = f->FlatComboBoxVoice;
  ASSERT_GT(voices->count(), TFlatComboBox::VisibleItems);
  EXPECT_TRUE(voices->itemText(0).startsWith(QStringLiteral("Russian"))) << voices->itemText(0).toStdString();
  voices->showPopup();
  QApplication::processEvents();
  QWidget* popup = voices->view()->window();
  ASSERT_TRUE(popup->isVisible());
  const QRect screen = voices->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(popup->geometry())) << popup->geometry().height();
  EXPECT_LE(popup->height(), (TFlatComboBox::VisibleItems + 1) * voices->view()->sizeHintForRow(0) + 8);
  EXPECT_TRUE(voices->view()->verticalScrollBar()->isVisible());
  // every voice's name is whole in the open list
  for (int i = 0; i < voices->count(); ++i) {
    const int needed = voices->view()->sizeHintForIndex(voices->model()->index(i, 0)).width();
    EXPECT_LE(needed, voices->view()->viewport()->width()) << voices->itemText(i).toStdString();
  }
  voices->hidePopup();
}
