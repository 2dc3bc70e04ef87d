// The main window: first start, sizes, run states, status line, a set-up
// that fails part-way, and a set-up that runs only once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFocusEvent>
#include <QValidator>
#include <QSystemTrayIcon>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "core/cp1251.h"
#include "core/ini_file.h"
#include "core/lang_text.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "ui/form_main.h"
#include "test_support.h"

using namespace tovik;

namespace fs = std::filesystem;

namespace {

using tovik_test::Lang;

using tovik_test::ReadFile;
using tovik_test::WriteFile;

// Each test runs in an empty program folder of its own and records the
// messages instead of showing them.
class FormMainTest : public tovik_test::WindowTest<TMessage> {
 protected:
  // The folder, the recorded messages, Open() and Close() used below all come from the base class;
  // this fixture adds just the name stem of its test folder.
  FormMainTest() : WindowTest("tovik-form-") {}
};

// SetupPending being false shows that the set-up ran to its end; a set-up that throws leaves it
// true, as FailedSetUpReportsTheErrorAndLeavesTheFilesUntouched checks.
TEST_F(FormMainTest, FirstStartInAnEmptyFolderIsCompactNotReadyAndUsesTheDefaults) {
  TFormMain* f = Open();
  EXPECT_FALSE(f->SetupPending);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(f->ClientWidth(), 479);
  EXPECT_EQ(f->ClientHeight(), 250);
  EXPECT_EQ(f->State, TRunState::NotReady);
  EXPECT_FALSE(f->FlatSpeedButtonPlay->isEnabled());
  EXPECT_FALSE(f->FlatSpinEditIntegerStartFrom->isEnabled());
  EXPECT_EQ(f->LabelMessage->text(),
            QString::fromUtf8("Выберите текстовый файл и папку для сохранения аудиокниги."));
  EXPECT_EQ(f->CoolTrayIcon->toolTip(), f->LabelMessage->text());
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Tovik"));
  EXPECT_FALSE(f->FlatPanelData->isVisible());
  EXPECT_TRUE(f->MemoText->toPlainText().isEmpty());
  EXPECT_TRUE(f->Files.empty());

  // Texts from the table, and the six compression items in their order.
  EXPECT_EQ(f->FlatSpeedButtonPlay->Hint(), QString::fromUtf8("Пуск"));
  EXPECT_EQ(f->FlatGroupBoxSettings->title(), QString::fromUtf8("Настройки"));
  EXPECT_EQ(f->LabelPinch->text(), QString::fromUtf8("Тон"));
  // The same text is expected when a language file supplies its own Email entry, see
  // LanguageFileSetsTheCaptionsAtStart.
  EXPECT_EQ(f->LabelEmail->text(), QStringLiteral("mailto:"));
  EXPECT_TRUE(f->LabelURL->text().startsWith(QStringLiteral("file:///")));
  EXPECT_TRUE(f->LabelURL->text().endsWith(QStringLiteral("/README.md")));
  ASSERT_EQ(f->FlatComboBoxCompress->count(), 6);
  EXPECT_EQ(f->FlatComboBoxCompress->itemText(0), QString::fromUtf8("Высокое качество - 128 кб/с"));
  EXPECT_EQ(f->FlatComboBoxCompress->itemText(5), QString::fromUtf8("Без сжатия (wav)"));
  // The filter is held as Windows-1251 bytes, unlike the widget texts around it, so the expected
  // text is converted before the comparison. The bar parts the description from the patterns.
  EXPECT_EQ(f->OpenDialogFilter, Utf8ToCp1251("Тексты (*.fb2;*.txt;*.htm;*.html;*.rtf;*.doc)|"
                                              "*.fb2;*.txt;*.htm;*.html;*.rtf;*.doc"));
  EXPECT_TRUE(f->MemoInfo->toPlainText().contains(QStringLiteral("\t1. ")));

  // Nothing is written while the program only starts.
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(FormMainTest, SizesComeFromTheLayout) {
  TFormMain* f = Open();
  EXPECT_EQ(f->CompactWidth, 479);
  EXPECT_EQ(f->CompactHeight, 250);
  EXPECT_EQ(f->SettingsHeight, 429);
  EXPECT_EQ(f->DictionaryWidth, 645);
  EXPECT_EQ(f->AboutHeight, 429);
  // An x of 5000 parks the information panel far beyond the widest layout of 645, so it is out of
  // sight without being hidden. Showing it means moving it in, as the picture test does.
  EXPECT_EQ(f->FlatPanelInfo->x(), 5000);
  for (QWidget* w : std::initializer_list<QWidget*>{f->FlatEditTextFile, f->FlatEditDestinationFolder,
                                                    f->FlatEditSettingsBrief, f->FlatSpinEditIntegerStartFrom,
                                                    f->FlatEditFind, f->FlatEditText, f->FlatEditPron})
    EXPECT_EQ(w->height(), 21) << w->metaObject()->className();
  // The panels lie inside the window's larger sizes and outside the compact one.
  const QRect compact(0, 0, f->CompactWidth, f->CompactHeight);
  // The compact rectangle covers x 0 to 478 and y 0 to 249, so a panel that begins at x 479 or at
  // y 250 is already outside it. An overlap would show a strip of the panel in the small window.
  EXPECT_FALSE(compact.intersects(f->FlatGroupBoxSettings->geometry()));
  EXPECT_FALSE(compact.intersects(f->FlatGroupBoxDictionary->geometry()));
  // The settings need more height at the compact width, the dictionary more width at the compact
  // height. Each is therefore tested against a rectangle enlarged in one direction.
  EXPECT_TRUE(QRect(0, 0, f->CompactWidth, f->SettingsHeight).contains(f->FlatGroupBoxSettings->geometry()));
  EXPECT_TRUE(
      QRect(0, 0, f->DictionaryWidth, f->CompactHeight).contains(f->FlatGroupBoxDictionary->geometry()));
}

TEST_F(FormMainTest, ButtonsShowTheirGlyphs) {
  TFormMain* f = Open();
  // The two test buttons share picture 6. Picture 1 is missing here because the Play button takes
  // it while working, which the next test checks.
  const std::pair<TFlatSpeedButton*, int> glyphs[] = {
      {f->FlatSpeedButtonPlay, 0},     {f->FlatSpeedButtonShrink, 2},       {f->FlatSpeedButtonOpen, 4},
      {f->FlatSpeedButtonSave, 5},     {f->FlatSpeedButtonTest, 6},         {f->FlatSpeedButtonAbout, 8},
      {f->FlatButtonHideAbout, 9},     {f->FlatSpeedButtonShrinkRight, 11}, {f->FlatSpeedButtonNew, 12},
      {f->FlatSpeedButtonDelete, 13},  {f->FlatSpeedButtonFind, 14},        {f->FlatSpeedButtonPropers, 15},
      {f->FlatSpeedButtonSaveDic, 16}, {f->FlatSpeedButtonTestWord, 6}};
  for (auto [button, image] : glyphs) {
    EXPECT_EQ(button->GlyphIndex(), image);
    // The index is a stored number, so the icon is checked as well: a right index with no picture
    // behind it would leave the button blank.
    EXPECT_FALSE(button->icon().isNull());
  }
}

TEST_F(FormMainTest, RunStatesSetTheCommandsThePlayButtonAndTheStatusLine) {
  TFormMain* f = Open();
  struct Case {
    TRunState state;
    // The open value stands for the Save button too, since both choose what a run works on and are
    // switched together.
    bool play, shrink, open, startFrom;
    const char* hint;
    int glyph;
    const char* status;  // nullptr: unchanged
  };
  // Play remains enabled while working because it then serves as the Pause button. The start block
  // can be edited in the Ready state alone.
  const Case cases[] = {
      {TRunState::Ready, true, true, true, true, "Start", 0, "PressStart"},
      {TRunState::Working, true, false, false, false, "Pause", 1, nullptr},
      {TRunState::NotReady, false, true, true, false, "Start", 0, "SetData"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    // A known text goes in before each change of state, so that a state which leaves the status
    // line alone can be told from one that writes to it.
    f->SetStatus("before");
    f->SetState(c.state);
    EXPECT_EQ(f->State, c.state);
    EXPECT_EQ(f->FlatSpeedButtonPlay->isEnabled(), c.play);
    EXPECT_EQ(f->FlatSpeedButtonShrink->isEnabled(), c.shrink);
    EXPECT_EQ(f->FlatSpeedButtonOpen->isEnabled(), c.open);
    EXPECT_EQ(f->FlatSpeedButtonSave->isEnabled(), c.open);
    EXPECT_EQ(f->FlatSpinEditIntegerStartFrom->isEnabled(), c.startFrom);
    EXPECT_EQ(f->FlatSpeedButtonPlay->Hint(), Lang(c.hint));
    EXPECT_EQ(f->FlatSpeedButtonPlay->GlyphIndex(), c.glyph);
    EXPECT_EQ(f->LabelMessage->text(), c.status ? Lang(c.status) : QStringLiteral("before"));
  }
  // The dictionary button: disabled while working, enabled when ready, and
  // left as it is when not ready.
  f->SetState(TRunState::Working);
  // NotReady does not touch this button, so the result depends on the state before it: coming from
  // Working it is still disabled, coming from Ready it is still enabled. Both paths are needed to
  // prove that.
  f->SetState(TRunState::NotReady);
  EXPECT_FALSE(f->FlatSpeedButtonShrinkRight->isEnabled());
  f->SetState(TRunState::Ready);
  f->SetState(TRunState::NotReady);
  EXPECT_TRUE(f->FlatSpeedButtonShrinkRight->isEnabled());
  // Another value is only stored.
  f->SetStatus("kept");
  // The value 7 matches none of the three states. Play is still disabled afterwards because the
  // state before was NotReady, not because 7 disables it.
  f->SetState(static_cast<TRunState>(7));
  EXPECT_EQ(f->State, static_cast<TRunState>(7));
  EXPECT_EQ(f->LabelMessage->text(), QStringLiteral("kept"));
  EXPECT_FALSE(f->FlatSpeedButtonPlay->isEnabled());
}

// UpdateReadyState() is called by hand after each edit, so the test does not depend on any event
// of the edits. The test creates neither path; two filled edits are enough for Ready.
TEST_F(FormMainTest, ReadyNeedsBothTheBookAndTheFolderEdit) {
  TFormMain* f = Open();
  f->FlatEditTextFile->setText(QStringLiteral("/books/a.txt"));
  f->UpdateReadyState();
  EXPECT_EQ(f->State, TRunState::NotReady);
  f->FlatEditDestinationFolder->setText(QStringLiteral("/audio"));
  f->UpdateReadyState();
  EXPECT_EQ(f->State, TRunState::Ready);
  EXPECT_EQ(f->LabelMessage->text(), Lang("PressStart"));
  // Ready is not final: emptying one of the two edits takes the window back to NotReady at the
  // next check.
  f->FlatEditTextFile->clear();
  f->UpdateReadyState();
  EXPECT_EQ(f->State, TRunState::NotReady);
}

TEST_F(FormMainTest, StatusLineAndTrayHintAlwaysAgree) {
  TFormMain* f = Open();
  // SetStatus() takes Windows-1251 bytes while the label and the tray hint hold Unicode. The text
  // has Cyrillic letters and a numero sign, so a missing or doubled conversion would show.
  const std::string text = Utf8ToCp1251("Запись блока №12");
  f->SetStatus(text);
  EXPECT_EQ(f->LabelMessage->text(), QString::fromUtf8("Запись блока №12"));
  EXPECT_EQ(f->CoolTrayIcon->toolTip(), f->LabelMessage->text());
}

TEST_F(FormMainTest, LanguageFileSetsTheCaptionsAtStart) {
  // The file has to exist before Open(), because the captions are set during the start. The keys
  // are written in other letter cases than usual to show that case does not matter.
  WriteFile(folder_ / "Tovik.lng",
            Utf8ToCp1251("[MAIN]\r\nSTART=Поехали\r\nsettings=\r\nEmail=mailto:x@y\r\n"));
  TFormMain* f = Open();
  EXPECT_EQ(f->FlatSpeedButtonPlay->Hint(), QString::fromUtf8("Поехали"));
  // An entry that is present but empty counts as a text: the title becomes empty and does not fall
  // back to the one used without a language file.
  EXPECT_EQ(f->FlatGroupBoxSettings->title(), QString());
  EXPECT_EQ(f->LabelEmail->text(), QStringLiteral("mailto:"));
}

TEST_F(FormMainTest, FailedSetUpReportsTheErrorAndLeavesTheFilesUntouched) {
  const std::string ini = "[Main]\r\nTextFileName=\r\nSpeedRead=3\r\n";
  const std::string dic = "abc=a b c\n=\n";  // a save would rewrite both lines
  WriteFile(folder_ / "Tovik.ini", ini);
  WriteFile(folder_ / "Tovik.dic", dic);
  std::vector<int> steps;
  // The hook is a static member, so it can be set before the window exists and takes effect during
  // Open(). It holds steps by reference, so steps must outlive the set-up.
  TFormMain::SetupStepHook = [&](int step) {
    steps.push_back(step);
    if (step == 12) throw std::runtime_error("Синтезатор речи не запускается");
  };
  TFormMain* f = Open();
  // The exception does not leave Open(): it ends as one recorded error message, and the pending
  // flag stays set to mark the set-up as unfinished.
  EXPECT_TRUE(f->SetupPending);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].Kind, TMessageKind::Error);
  EXPECT_EQ(messages_[0].Text, QString::fromUtf8("Синтезатор речи не запускается"));
  // Step 12 being the last one recorded proves that the steps after the failing one are not tried.
  EXPECT_EQ(steps.back(), 12);
  // The window stays as far as it was set up.
  EXPECT_EQ(f->ClientHeight(), 250);
  // The compression list is filled before the hook throws at step 12, so its six items are present
  // even in this half-finished window.
  EXPECT_EQ(f->FlatComboBoxCompress->count(), 6);
  // The files are compared after closing, so that a save made on the way out would be noticed too.
  // Saving from an unfinished set-up could replace the user's settings with values that were never
  // loaded.
  Close();
  EXPECT_EQ(ReadFile(folder_ / "Tovik.ini"), ini);
  EXPECT_EQ(ReadFile(folder_ / "Tovik.dic"), dic);
  // Both global pointers are null again after closing, so a later window does not meet objects
  // that belonged to this one.
  EXPECT_EQ(SettingsFile, nullptr);
  EXPECT_EQ(LanguageFile, nullptr);
}

TEST_F(FormMainTest, SetUpRunsInTheDesignedOrderAndOnlyOnce) {
  std::vector<int> steps;
  TFormMain::SetupStepHook = [&](int step) { steps.push_back(step); };
  TFormMain* f = Open();
  std::vector<int> expected;
  for (int i = 1; i <= 18; ++i) expected.push_back(i);
  // Comparing the whole list catches a step that is left out, repeated or moved, which a mere
  // count of 18 would not.
  EXPECT_EQ(steps, expected);
  // Showing the window again (as after the tray) does not repeat it.
  f->Files = {"/books/kept.txt"};
  f->hide();
  f->show();
  // Work that show() may have queued runs here; without this the count could be taken before a
  // repeated set-up had its chance to start.
  QApplication::processEvents();
  EXPECT_EQ(steps.size(), 18u);
  // The first start leaves Files empty, so the entry put in above serves as a marker that a second
  // set-up would be likely to wipe out.
  EXPECT_EQ(f->Files.size(), 1u);
}

// Pictures of the window in its panel states, for a person to look at: kept in
// the folder TOVIK_SCREENSHOT_DIR names, else written to a temporary folder
// only to check that every state renders.
TEST_F(FormMainTest, PicturesOfThePanelStates) {
  const char* named = std::getenv("TOVIK_SCREENSHOT_DIR");
  // The optional is declared outside the condition so that the temporary folder's object lives
  // until the last picture is saved.
  std::optional<tovik_test::TempDir> scratch;
  if (named == nullptr) scratch.emplace("tovik_pictures");
  const std::string dir = named != nullptr ? std::string(named) : scratch->Path();
  TFormMain* f = Open();
  f->FlatEditTextFile->setText(QString::fromUtf8("/home/читатель/Книги/Война и мир.txt"));
  f->FlatEditDestinationFolder->setText(QString::fromUtf8("/home/читатель/Аудиокниги"));
  f->FlatEditSettingsBrief->setText(QString::fromUtf8("Голос: Russian, Запись аудиокниги"));
  f->LabelTextData->setText(QString::fromUtf8("1234 Kб, 12 час., 150 бл."));
  // This panel is hidden after the start, so it must be shown by hand to appear in the pictures.
  f->FlatPanelData->show();
  f->MemoText->SetText(QString::fromUtf8("     Глава первая.\n     Над рекой медленно поднимался туман."));
  f->FlatComboBoxVoice->addItem(QStringLiteral("Russian"));
  f->FlatComboBoxVoice->SetItemIndex(0);
  f->FlatComboBoxCompress->SetItemIndex(0);
  f->ListBoxDic->addItems({QString::fromUtf8("кот=ко>т"), QString::fromUtf8("Иван=Ива>н")});
  f->FlatEditText->setText(QString::fromUtf8("кот"));
  f->FlatEditPron->setText(QString::fromUtf8("ко>т"));
  f->FlatCheckBoxID3->setChecked(true);
  f->ProgressBarWrite->setValue(40);
  auto grab = [&](const char* name) {
    // Pending resize and layout events are handled first, otherwise the picture could show the
    // previous size. The save fails, and the test with it, when the target folder cannot be
    // written.
    QApplication::processEvents();
    EXPECT_TRUE(f->grab().save(QString::fromStdString(dir) + "/" + name + ".png")) << name;
  };
  grab("compact");
  f->SetClientHeight(f->SettingsHeight);
  grab("settings");
  // The height goes back to compact before the width grows, so that the picture shows the
  // dictionary without the settings below.
  f->SetClientHeight(f->CompactHeight);
  f->SetClientWidth(f->DictionaryWidth);
  grab("dictionary");
  f->SetClientWidth(f->CompactWidth);
  f->SetClientHeight(f->AboutHeight);
  // The about state has the same height as the settings, 429, so moving the panel in from x 5000
  // is what sets the two pictures apart.
  f->FlatPanelInfo->move(4, 4);
  grab("about");
  f->SetState(TRunState::Working);
  f->FlatPanelInfo->move(5000, 4);
  f->SetClientHeight(f->CompactHeight);
  grab("working");
}

// ---- the control classes ----------------------------------------------------

TEST(FlatControls, SpinEditClampsStepsAndSignalsOnlyRealChanges) {
  TFlatSpinEditInteger spin(nullptr);
  spin.SetRange(10, 100);
  spin.SetIncrement(5);
  int changes = 0;
  QObject::connect(&spin, &TFlatSpinEditInteger::Change, [&] { ++changes; });
  spin.SetValue(80);
  EXPECT_EQ(spin.Text(), QStringLiteral("80"));
  EXPECT_EQ(changes, 1);
  spin.SetValue(80);  // the same text: no event
  EXPECT_EQ(changes, 1);
  // Values outside the range are accepted and moved to the nearer end: 5 becomes 10 and 250
  // becomes 100.
  spin.SetValue(5);
  EXPECT_EQ(spin.Value(), 10);
  spin.SetValue(250);
  EXPECT_EQ(spin.Value(), 100);
  spin.StepUp();  // clamped at the top: nothing changes
  EXPECT_EQ(spin.Value(), 100);
  // The three events belong to the texts 80, 10 and 100. Setting 80 again and stepping up from 100
  // left the text as it was and raised none.
  EXPECT_EQ(changes, 3);
  spin.StepDown();
  EXPECT_EQ(spin.Value(), 95);
  spin.SetText(QStringLiteral("7000"));  // text is set as it is
  EXPECT_EQ(spin.Value(), 7000);
  // Value() is read from the text at each call, so a text that is no number yields 0 even though
  // the range starts at 10.
  spin.SetText(QStringLiteral("-"));
  EXPECT_EQ(spin.Value(), 0);
  // Without typing nothing can be typed.
  EXPECT_TRUE(spin.Editor()->isReadOnly());
}

TEST(FlatControls, TypedStartBlockIsClampedOnLeavingUnlessItIsNoNumber) {
  TFlatSpinEditInteger spin(nullptr);
  spin.SetRange(1, 9999);
  spin.SetEditorEnabled(true);
  int exits = 0;
  QObject::connect(&spin, &TFlatSpinEditInteger::Exit, [&] { ++exits; });
  EXPECT_FALSE(spin.Editor()->isReadOnly());
  // Each pair is the typed text and what is left after the focus goes. A number is moved into 1 to
  // 9999, while a lone sign or an empty field stays, since there is nothing to clamp.
  const std::pair<const char*, const char*> cases[] = {{"0", "1"},   {"12345", "9999"}, {"-5", "1"},
                                                       {"42", "42"}, {"+", "+"},        {"", ""}};
  for (auto [typed, left] : cases) {
    spin.SetText(QString::fromLatin1(typed));
    QFocusEvent out(QEvent::FocusOut);
    // The event is sent straight to the inner editor, so the test needs neither a visible window
    // nor real keyboard focus.
    QApplication::sendEvent(spin.Editor(), &out);
    EXPECT_EQ(spin.Text(), QString::fromLatin1(left)) << typed;
  }
  // Six cases give six exits: leaving the field is reported even when its text was not a number
  // and was left alone.
  EXPECT_EQ(exits, 6);
  // Letters cannot be typed.
  int pos = 0;
  QString letters = QStringLiteral("1a");
  EXPECT_NE(spin.Editor()->validator()->validate(letters, pos), QValidator::Acceptable);
}

TEST(FlatControls, EditSignalsOnlyWhenItsTextChanges) {
  TFlatEdit edit(nullptr);
  int changes = 0;
  QObject::connect(&edit, &TFlatEdit::Change, [&] { ++changes; });
  edit.setText(QStringLiteral("a"));
  edit.setText(QStringLiteral("a"));
  edit.setText(QStringLiteral("b"));
  EXPECT_EQ(changes, 2);
}

TEST(FlatControls, CheckBoxClicksOnEveryStateChangeAndComboBoxCanHaveNoSelection) {
  TFlatCheckBox box(nullptr);
  int clicks = 0;
  QObject::connect(&box, &TFlatCheckBox::Click, [&] { ++clicks; });
  box.SetChecked(true);
  box.SetChecked(true);
  box.SetChecked(false);
  // The repeated true raises nothing. Unlike the combo box below, the check box also reports
  // changes made by code, so handlers run when the program itself sets the box.
  EXPECT_EQ(clicks, 2);

  TFlatComboBox combo(nullptr);
  int changes = 0;
  QObject::connect(&combo, &TFlatComboBox::Change, [&] { ++changes; });
  combo.addItems({QStringLiteral("a"), QStringLiteral("b")});
  combo.SetItemIndex(1);
  EXPECT_EQ(combo.ItemIndex(), 1);
  // An index beyond the two items clears the selection instead of keeping item 1 or raising an
  // error.
  combo.SetItemIndex(9);
  EXPECT_EQ(combo.ItemIndex(), -1);
  EXPECT_EQ(combo.SelectedText(), QString());
  EXPECT_EQ(changes, 0);  // only the user's choice raises the change event
}

// The error report shows Tovik's own Russian messages as they are; a
// message of a library or of the system, in its language, becomes a Russian
// one.
TEST(ErrorReport, EveryMessageReachesTheUserInRussian) {
  std::vector<QString> shown;
  SetMessageRecorder([&](const TMessage& m) { shown.push_back(m.Text); });
  ReportException(std::runtime_error("Не удаётся записать файл /x: нет места на диске."));
  // The same kind of message arrives here as Windows-1251 bytes, where the one before was UTF-8.
  // Both must come out as readable Unicode, so the report has to cope with either encoding.
  ReportException(std::runtime_error(Utf8ToCp1251("Текст в кодировке 1251")));
  ReportException(std::runtime_error("FictionBook transformation failed: /book.fb2"));
  ReportException(std::bad_alloc());
  ReportUnknownException();
  // The recorder holds the local list by reference and must be taken out before the test ends, or
  // a later message would be written to a list that is gone.
  SetMessageRecorder(nullptr);
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0], QString::fromUtf8("Не удаётся записать файл /x: нет места на диске."));
  EXPECT_EQ(shown[1], QString::fromUtf8("Текст в кодировке 1251"));
  EXPECT_EQ(shown[2], QString::fromUtf8("Действие не выполнено из-за внутренней ошибки программы."));
  EXPECT_EQ(shown[3], QString::fromUtf8("Недостаточно памяти: действие не выполнено."));
  // An exception of unknown type has no text to show, so it gets the same general sentence as the
  // foreign library message.
  EXPECT_EQ(shown[4], shown[2]);
}

}  // namespace

// Widgets need a QApplication before the first one is built, so the program starts through
// RunWindowTests instead of the stock main of GoogleTest.
int main(int argc, char** argv) { return tovik_test::RunWindowTests(argc, argv, QStringLiteral("Tovik")); }
