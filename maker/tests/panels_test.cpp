// The window's panels and commands: the settings and dictionary toggles with
// the client sizes, the about panel and the way back from it, the hotkeys,
// the open dialog and the folder browser, dropped files and folders, the
// links, saving the dictionary and the tray icon. Nothing that could change
// the book, the folder or the settings may work during a run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <functional>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "core/lang_text.h"
#include "core/text_processor.h"
#include "platform/message_box.h"
#include "platform/open_url.h"
#include "platform/program_folder.h"
#include "speech/speech.h"
#include "speech/speech_error.h"
#include "ui/form_main.h"
#include "test_support.h"

using namespace tovik;

namespace fs = std::filesystem;

namespace {

using tovik_test::Lang;

using tovik_test::ReadFile;
using tovik_test::Wait;
using tovik_test::WriteFile;

// While `action` runs, the first modal dialog that opens is handed to
// `answer` (which accepts or rejects it); returns whether one opened.
bool WithDialog(const std::function<void()>& action, const std::function<void(QFileDialog*)>& answer) {
  bool opened = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || opened) return;
    opened = true;
    answer(dialog);
  });
  poll.start();
  action();
  poll.stop();
  return opened;
}

// What the window shows: its client size and which panel is open.
struct Look {
  int width, height;
  bool settings, dictionary;
};

// Each test runs in a program folder of its own with a stand-in converter
// that turns any book into a short text; messages and links are recorded.
class PanelsTest : public tovik_test::WindowTest<QString> {
 protected:
  PanelsTest() : WindowTest("tovik-panels-") {}
  void SetUp() override {
    WindowTest::SetUp();
    fs::create_directories(folder_ / "books");
    fs::create_directories(folder_ / "out");
    tovik_test::WriteScript(
        folder_ / "muldo",
        "printf '\\r\\n1\\r\\n2\\r\\n3\\r\\n4\\r\\n5\\r\\n\\r\\nstatus\\r\\n____\\r\\n\\r\\n'\n"
        "printf '     Text of the book.\\r\\n'\n");
    SetUrlRecorder([this](const QString& url) { links_.push_back(url); });
  }
  void TearDown() override {
    Close();
    SetUrlRecorder(nullptr);
    WindowTest::TearDown();
  }

  std::string Book(const std::string& name) {
    const fs::path p = folder_ / "books" / name;
    WriteFile(p, "book\n");
    return p.string();
  }
  std::string Out() const { return (folder_ / "out").string(); }

  // A book and a folder: the window is ready.
  void MakeReady(TFormMain* f) {
    ASSERT_TRUE(f->OpenTextFile(Book("ready.txt"), true));
    f->FlatEditDestinationFolder->setText(QString::fromStdString(Out()));
    f->UpdateReadyState();
    ASSERT_EQ(f->State, TRunState::Ready);
  }

  void Key(TFormMain* f, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(f->windowHandle(), static_cast<Qt::Key>(key), mods);
    QApplication::processEvents();
  }

  // Drops local paths (or other URLs) on the window, as a file manager would.
  Qt::DropAction Drop(TFormMain* f, const std::vector<std::string>& items,
                      Qt::DropAction proposed = Qt::CopyAction) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::string& item : items)
      urls << (item.find("://") != std::string::npos ? QUrl(QString::fromStdString(item))
                                                     : QUrl::fromLocalFile(QString::fromStdString(item)));
    mime.setUrls(urls);
    const QPointF at(100, 100);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at.toPoint(), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    enter.setDropAction(proposed);
    QCoreApplication::sendEvent(f->windowHandle(), &enter);
    QDropEvent drop(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(proposed);
    QCoreApplication::sendEvent(f->windowHandle(), &drop);
    QApplication::processEvents();
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
  }

  static Look LookOf(const TFormMain* f) {
    return {f->ClientWidth(), f->ClientHeight(), f->SettingsShown, f->DictionaryShown};
  }
  static void ExpectLook(const TFormMain* f, const Look& want, const char* where) {
    const Look got = LookOf(f);
    EXPECT_EQ(got.width, want.width) << where;
    EXPECT_EQ(got.height, want.height) << where;
    EXPECT_EQ(got.settings, want.settings) << where;
    EXPECT_EQ(got.dictionary, want.dictionary) << where;
  }

  std::vector<QString> links_;
};

const Look kCompact{479, 250, false, false};
const Look kSettings{479, 429, true, false};
const Look kDictionary{645, 250, false, true};

// ---- the two panels ----------------------------------------------------------------

TEST_F(PanelsTest, EachToggleOpensItsPanelClosesTheOtherAndSetsTheSizes) {
  TFormMain* f = Open();
  ExpectLook(f, kCompact, "start");
  EXPECT_EQ(f->FlatSpeedButtonShrink->GlyphIndex(), 2);
  EXPECT_EQ(f->FlatSpeedButtonShrinkRight->GlyphIndex(), 11);

  struct Step {
    TFlatSpeedButton* button;
    Look after;
    const char* what;
  } steps[] = {
      {f->FlatSpeedButtonShrink, kSettings, "settings opened"},
      {f->FlatSpeedButtonShrink, kCompact, "settings closed"},
      {f->FlatSpeedButtonShrinkRight, kDictionary, "dictionary opened"},
      {f->FlatSpeedButtonShrinkRight, kCompact, "dictionary closed"},
      {f->FlatSpeedButtonShrinkRight, kDictionary, "dictionary opened again"},
      {f->FlatSpeedButtonShrink, kSettings, "settings replace the dictionary"},
      {f->FlatSpeedButtonShrinkRight, kDictionary, "dictionary replaces the settings"},
  };
  for (const Step& s : steps) {
    s.button->click();
    ExpectLook(f, s.after, s.what);
    EXPECT_EQ(f->FlatSpeedButtonShrink->GlyphIndex(), s.after.settings ? 3 : 2) << s.what;
    EXPECT_EQ(f->FlatSpeedButtonShrink->Hint(), Lang(s.after.settings ? "HideSettings" : "Settings"))
        << s.what;
    EXPECT_EQ(f->FlatSpeedButtonShrinkRight->GlyphIndex(), s.after.dictionary ? 10 : 11) << s.what;
    EXPECT_EQ(f->FlatSpeedButtonShrinkRight->Hint(),
              Lang(s.after.dictionary ? "HideDictionary" : "Dictionary"))
        << s.what;
  }
  // Ctrl+U is the settings button, also with Shift or Alt held.
  Key(f, Qt::Key_U, Qt::ControlModifier);
  ExpectLook(f, kSettings, "Ctrl+U");
  Key(f, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
  ExpectLook(f, kCompact, "Ctrl+Shift+U");
  Key(f, Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
  ExpectLook(f, kSettings, "Ctrl+Alt+U");
  Key(f, Qt::Key_U);
  ExpectLook(f, kSettings, "U alone");
}

TEST_F(PanelsTest, TheSettingsToggleDecidesByTheHeightThreshold) {
  TFormMain* f = Open();
  // Below 3.125 inches (300 pixels) the click opens the panel, from there on it closes it.
  const std::pair<int, bool> cases[] = {{250, true}, {299, true}, {300, false}, {429, false}};
  for (auto [height, opens] : cases) {
    f->SetClientHeight(height);
    f->FlatSpeedButtonShrinkClick();
    EXPECT_EQ(f->SettingsShown, opens) << height;
    EXPECT_EQ(f->ClientHeight(), opens ? 429 : 250) << height;
  }
}

// ---- the about panel -------------------------------------------------------------------

TEST_F(PanelsTest, TheAboutPanelComesBackToThePanelItWasShownFrom) {
  TFormMain* f = Open();
  struct Case {
    const char* from;
    TFlatSpeedButton* open;  // nullptr: the compact window
    Look look;
  } cases[] = {{"compact", nullptr, kCompact},
               {"settings", f->FlatSpeedButtonShrink, kSettings},
               {"dictionary", f->FlatSpeedButtonShrinkRight, kDictionary}};
  for (const Case& c : cases) {
    if (c.open != nullptr) c.open->click();
    ExpectLook(f, c.look, c.from);
    EXPECT_FALSE(f->AboutShown());

    // Shown by the button or by F1 (with any modifier).
    if (c.open == f->FlatSpeedButtonShrink) {
      Key(f, Qt::Key_F1, Qt::ShiftModifier);
    } else {
      f->FlatSpeedButtonAbout->click();
    }
    EXPECT_TRUE(f->AboutShown()) << c.from;
    EXPECT_EQ(f->FlatPanelInfo->pos(), QPoint(4, 4)) << c.from;
    EXPECT_EQ(f->ClientHeight(), 429) << c.from;
    EXPECT_EQ(f->ClientWidth(), 479) << c.from;
    EXPECT_TRUE(QRect(0, 0, 479, 429).contains(f->FlatPanelInfo->geometry())) << c.from;
    EXPECT_EQ(f->DictionaryShown, c.look.dictionary) << c.from;  // kept for the way back
    EXPECT_EQ(f->SettingsShownBeforeAbout, c.look.settings) << c.from;

    // Hidden by Esc or by the hide button.
    if (c.open == f->FlatSpeedButtonShrinkRight) {
      f->FlatButtonHideAbout->click();
    } else {
      Key(f, Qt::Key_Escape);
    }
    EXPECT_FALSE(f->AboutShown()) << c.from;
    EXPECT_EQ(f->FlatPanelInfo->x(), 5000) << c.from;
    ExpectLook(f, c.look, c.from);
    EXPECT_EQ(f->focusWidget(), f->FlatEditTextFile) << c.from;

    // Esc without the about panel does nothing.
    Key(f, Qt::Key_Escape);
    ExpectLook(f, c.look, c.from);
    if (c.open != nullptr) c.open->click();
  }
}

TEST_F(PanelsTest, TheAboutPanelShowsItsTextsAndOnlyTheLinksThatLeadSomewhere) {
  WriteFile(folder_ / "README.md", "# Tovik\n");
  TFormMain* f = Open();
  f->FlatSpeedButtonAboutClick();
  EXPECT_EQ(f->LabelInfo->text(), Lang("AboutProgram"));
  EXPECT_TRUE(f->MemoInfo->isReadOnly());
  EXPECT_FALSE(f->MemoInfo->toPlainText().isEmpty());
  // the UI texts give no e-mail address: no bare "mailto:" link
  EXPECT_EQ(f->LabelEmail->text(), QStringLiteral("mailto:"));
  EXPECT_TRUE(f->LabelEmail->isHidden());
  // the project page beside the program is linked
  EXPECT_FALSE(f->LabelURL->isHidden());
  EXPECT_EQ(QUrl(f->LabelURL->text()).toLocalFile(),
            QString::fromStdString((folder_ / "README.md").string()));

  for (TLabel* link : {f->LabelEmail, f->LabelURL}) {
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    QFont bold = link->font();
    bold.setBold(true);
    bold.setItalic(true);
    link->setFont(bold);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->font().underline());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(link, &leave);
    EXPECT_FALSE(link->font().underline());
    EXPECT_FALSE(link->font().bold());  // every style goes
    EXPECT_FALSE(link->font().italic());
  }
  QTest::mouseClick(f->LabelURL, Qt::LeftButton);
  ASSERT_EQ(links_.size(), 1u);
  EXPECT_EQ(links_[0], f->LabelURL->text());
  EXPECT_TRUE(links_[0].startsWith(QStringLiteral("file:///")));

  // the program's files copied without the page: no link to a missing file
  f->FlatButtonHideAboutClick();
  fs::remove(folder_ / "README.md");
  f->FlatSpeedButtonAboutClick();
  EXPECT_TRUE(f->LabelURL->isHidden());
  EXPECT_TRUE(f->LabelEmail->isHidden());
}

// ---- hotkeys and the run -----------------------------------------------------------------

TEST_F(PanelsTest, DuringARunNoCommandChangesTheBookTheFolderOrThePanels) {
  TFormMain* f = Open();
  MakeReady(f);
  f->FlatSpeedButtonShrink->click();
  ASSERT_TRUE(f->SettingsShown);
  f->SetState(TRunState::Working);  // a run is in progress
  ExpectLook(f, kCompact, "run started");
  const QString book = f->FlatEditTextFile->text();
  const QString folder = f->FlatEditDestinationFolder->text();
  f->Files = {"queued.txt"};

  auto opensDialog = [&](const std::function<void()>& action) {
    return WithDialog(action, [](QFileDialog* d) { d->reject(); });
  };
  // Neither the buttons nor their hotkeys, with or without Shift and Alt.
  for (Qt::KeyboardModifiers mods :
       {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier,
        Qt::ControlModifier | Qt::AltModifier}) {
    EXPECT_FALSE(opensDialog([&] { Key(f, Qt::Key_O, mods); }));
    EXPECT_FALSE(opensDialog([&] { Key(f, Qt::Key_S, mods); }));
    Key(f, Qt::Key_U, mods);
    ExpectLook(f, kCompact, "Ctrl+U");
  }
  EXPECT_FALSE(opensDialog([&] { f->FlatSpeedButtonOpen->click(); }));
  EXPECT_FALSE(opensDialog([&] { f->FlatSpeedButtonSave->click(); }));
  f->FlatSpeedButtonShrink->click();
  f->FlatSpeedButtonShrinkRight->click();
  ExpectLook(f, kCompact, "buttons");

  // Ctrl+P does not collect names into the hidden dictionary.
  const int entries = f->ListBoxDic->count();
  Key(f, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(f->ListBoxDic->count(), entries);

  // The about panel may be looked at, but it brings back no panel.
  f->SettingsShownBeforeAbout = true;
  Key(f, Qt::Key_F1);
  f->SettingsShownBeforeAbout = true;  // as if it had been shown before the run
  Key(f, Qt::Key_Escape);
  ExpectLook(f, kCompact, "about hidden");

  // A drop is refused.
  const std::string other = Book("other.txt");
  EXPECT_EQ(Drop(f, {other, folder_.string()}), Qt::IgnoreAction);
  f->WMDropFiles({other, folder_.string(), "/nowhere/x.pdf"});  // also when it arrives anyway

  EXPECT_EQ(f->FlatEditTextFile->text(), book);
  EXPECT_EQ(f->FlatEditDestinationFolder->text(), folder);
  EXPECT_EQ(f->Files, std::vector<std::string>{"queued.txt"});
  EXPECT_EQ(f->State, TRunState::Working);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(PanelsTest, ControlHotkeysActOnlyWhileTheirButtonIsEnabledAndAreUsedUp) {
  TFormMain* f = Open();
  // Not ready: the Play button is disabled, Ctrl+Enter does nothing.
  ASSERT_EQ(f->State, TRunState::NotReady);
  Key(f, Qt::Key_Return, Qt::ControlModifier);
  Key(f, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_EQ(f->State, TRunState::NotReady);
  EXPECT_TRUE(messages_.empty());

  // During a run Ctrl+Enter, with Shift as well, is the Play button: it stops the run.
  MakeReady(f);
  f->SetState(TRunState::Working);
  Key(f, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(f->State, TRunState::Ready);
  EXPECT_EQ(messages_, std::vector<QString>{Lang("Terminated")});
  messages_.clear();

  // Ctrl+O and Ctrl+S open their dialogs, with Shift or Alt as well.
  EXPECT_TRUE(WithDialog([&] { Key(f, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier); },
                         [](QFileDialog* d) { d->reject(); }));
  EXPECT_TRUE(WithDialog([&] { Key(f, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier); },
                         [](QFileDialog* d) { d->reject(); }));
  EXPECT_FALSE(WithDialog([&] { Key(f, Qt::Key_O); }, [](QFileDialog* d) { d->reject(); }));

  // Ctrl+U in a line edit of the dictionary toggles the settings and leaves
  // the edit's text alone (a line edit would delete its line on Ctrl+U).
  f->FlatSpeedButtonShrinkRight->click();
  f->FlatEditFind->setText(QStringLiteral("word"));
  f->FlatEditFind->setFocus();
  Key(f, Qt::Key_U, Qt::ControlModifier);
  EXPECT_TRUE(f->SettingsShown);
  EXPECT_EQ(f->FlatEditFind->text(), QStringLiteral("word"));
  // Other keys go on to the focused control.
  f->FlatSpeedButtonShrinkRight->click();
  f->FlatEditFind->setFocus();
  Key(f, Qt::Key_A);
  EXPECT_EQ(f->FlatEditFind->text(), QStringLiteral("worda"));
}

// ---- the open dialog and the folder browser ---------------------------------------------

TEST_F(PanelsTest, TheOpenDialogReplacesTheQueueAndOpensItsFirstBook) {
  TFormMain* f = Open();
  EXPECT_EQ(f->psvOpenDialog->nameFilters(),
            QStringList{QString::fromUtf8("Тексты (*.fb2 *.txt *.htm *.html *.rtf *.doc)")});
  // An earlier run went through a queue of two.
  f->Files = {Book("old1.txt"), Book("old2.txt")};
  f->FileIndex = 1;
  f->FlatSpinEditIntegerStartFrom->SetValue(7);
  const std::string a = Book("b.txt"), b = Book("a.rtf"), c = Book("c.htm");

  // Cancel changes nothing.
  EXPECT_TRUE(WithDialog([&] { f->FlatSpeedButtonOpen->click(); }, [](QFileDialog* d) { d->reject(); }));
  EXPECT_EQ(f->Files.size(), 2u);
  EXPECT_EQ(f->FileIndex, 1);
  EXPECT_TRUE(f->FlatEditTextFile->text().isEmpty());

  EXPECT_TRUE(WithDialog([&] { f->FlatSpeedButtonOpen->click(); },
                         [&](QFileDialog* d) {
                           EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFiles);
                           d->setDirectory(QString::fromStdString((folder_ / "books").string()));
                           d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                               ->setText(QStringLiteral("\"b.txt\" \"a.rtf\" \"c.htm\""));
                           static_cast<QDialog*>(d)->accept();
                         }));
  EXPECT_EQ(f->Files, (std::vector<std::string>{a, b, c}));
  EXPECT_EQ(f->FileIndex, 0);
  EXPECT_EQ(f->FlatEditTextFile->text(), QString::fromStdString(a));
  EXPECT_EQ(TextProcessor->TextFileName, a);
  EXPECT_EQ(f->FlatSpinEditIntegerStartFrom->Value(), 1);
  EXPECT_TRUE(messages_.empty());

  // The next time the dialog opens without a preselected name.
  EXPECT_TRUE(WithDialog([&] { f->FlatSpeedButtonOpen->click(); },
                         [](QFileDialog* d) {
                           EXPECT_TRUE(
                               d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text().isEmpty());
                           d->reject();
                         }));
}

TEST_F(PanelsTest, TheFolderBrowserSetsTheFolderAndAlwaysRecomputesTheReadyState) {
  TFormMain* f = Open();
  ASSERT_TRUE(f->OpenTextFile(Book("book.txt"), true));
  ASSERT_EQ(f->State, TRunState::NotReady);  // no folder yet

  const QString chosen = QString::fromStdString(Out());
  EXPECT_TRUE(WithDialog([&] { Key(f, Qt::Key_S, Qt::ControlModifier); },
                         [&](QFileDialog* d) {
                           EXPECT_EQ(d->fileMode(), QFileDialog::Directory);
                           d->setDirectory(chosen);
                           static_cast<QDialog*>(d)->accept();
                         }));
  EXPECT_EQ(f->FlatEditDestinationFolder->text(), chosen);
  EXPECT_EQ(TextProcessor->DestinationFolder, Out());
  EXPECT_EQ(f->focusWidget(), f->FlatEditDestinationFolder);
  EXPECT_EQ(f->State, TRunState::Ready);

  // The browser opens at the present folder; cancelling keeps it but still
  // recomputes the state.
  f->SetState(TRunState::NotReady);
  EXPECT_TRUE(WithDialog([&] { f->FlatSpeedButtonSave->click(); },
                         [&](QFileDialog* d) {
                           EXPECT_EQ(d->directory().absolutePath(), QString::fromStdString(folder_.string()));
                           d->reject();
                         }));
  EXPECT_EQ(f->FlatEditDestinationFolder->text(), chosen);
  EXPECT_EQ(f->State, TRunState::Ready);
}

// ---- dropped files and folders ----------------------------------------------------------

TEST_F(PanelsTest, DroppingTwoBooksAndAFolderMakesTheWindowReady) {
  TFormMain* f = Open();
  f->FileIndex = 3;
  const std::string first = Book("first.TXT"), second = Book("second.Fb2");
  // A move is never taken: the dragging program must not delete the books.
  EXPECT_EQ(Drop(f, {first, Out(), second}, Qt::MoveAction), Qt::CopyAction);
  EXPECT_EQ(f->FlatEditDestinationFolder->text(), QString::fromStdString(Out()));
  EXPECT_EQ(TextProcessor->DestinationFolder, Out());  // through the edit's change handler
  EXPECT_EQ(f->FlatEditTextFile->text(), QString::fromStdString(first));
  EXPECT_EQ(f->Files, (std::vector<std::string>{first, second}));
  EXPECT_EQ(f->FileIndex, 0);
  EXPECT_EQ(f->State, TRunState::Ready);
  EXPECT_TRUE(messages_.empty());

  // Of several folders the last one wins; a folder alone keeps book and queue.
  const fs::path other = folder_ / "other";
  fs::create_directory(other);
  Drop(f, {other.string(), Out()});
  EXPECT_EQ(f->FlatEditDestinationFolder->text(), QString::fromStdString(Out()));
  EXPECT_EQ(f->Files.size(), 2u);
}

TEST_F(PanelsTest, DroppingOnlyAFolderWhileABookIsLoadedMakesTheWindowReady) {
  TFormMain* f = Open();
  ASSERT_TRUE(f->OpenTextFile(Book("book.html"), true));
  ASSERT_EQ(f->State, TRunState::NotReady);
  Drop(f, {Out()});
  EXPECT_EQ(f->State, TRunState::Ready);
  EXPECT_EQ(f->FlatEditTextFile->text(), QString::fromStdString(folder_.string() + "/books/book.html"));
}

TEST_F(PanelsTest, ItemsOfAnotherTypeAreReportedWithTheirExtensionAndSkipped) {
  TFormMain* f = Open();
  const fs::path noExt = folder_ / "books" / "README";
  WriteFile(noExt, "x");
  const fs::path dotted = folder_ / "books.d" / "notes";  // a dot in the folder, none in the name
  fs::create_directories(dotted.parent_path());
  WriteFile(dotted, "x");
  const std::string book = Book("kept.doc");
  const std::string pdf = Book("scan.pdf");
  const struct {
    std::string item;
    const char* ending;
  } cases[] = {
      {pdf, ": .pdf"},
      {noExt.string(), ": "},
      {dotted.string(), ": "},
      {(folder_ / "books" / "gone.txt").string(), ": .txt"},  // neither file nor folder
      {"https://example.org/book.txt", ": .txt"},
  };
  std::vector<std::string> items;
  for (const auto& c : cases) items.push_back(c.item);
  items.push_back(book);
  Drop(f, items);
  ASSERT_EQ(messages_.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(messages_[i], Lang("WrongFileFormat") + QString::fromUtf8(cases[i].ending)) << cases[i].item;
  // The book among them is still opened and queued alone.
  EXPECT_EQ(f->Files, std::vector<std::string>{book});
  EXPECT_EQ(f->FlatEditTextFile->text(), QString::fromStdString(book));

  // Nothing of use in a drop: the queue stays.
  messages_.clear();
  Drop(f, {pdf});
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_EQ(f->Files, std::vector<std::string>{book});
}

// ---- voice test ---------------------------------------------------------------------

TEST_F(PanelsTest, TheVoiceTestSpeaksTheSampleThroughTheSpeakersAndReturnsWhenDone) {
  TFormMain* f = Open();
  std::unique_ptr<TSpeech> own;
  if (f->Speech == nullptr) {
    own = std::make_unique<TSpeech>();
    f->Speech = own.get();
  }
  tovik_test::NullSink speakers(folder_, "tovik_panels");
  ASSERT_TRUE(speakers.Ready()) << "no sound server could be started";
  f->Speech->SelectVoice(0);
  // The voice was writing a block file: the test takes it to the speakers.
  const fs::path wav = folder_ / "0001.wav";
  f->Speech->OpenWaveFile(wav.string());
  const fs::path recording = folder_ / "played.raw";
  const pid_t recorder = speakers.Record(recording.string());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  f->FlatSpeedButtonShrink->click();
  f->FlatSpeedButtonTest->click();
  // The click returns only when the voice has said everything.
  EXPECT_TRUE(f->Speech->SpVoice->WaitUntilDone(0));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(recorder, SIGTERM);
  Wait(recorder);
  EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_[0].toStdString());
  EXPECT_EQ(f->Speech->SpVoice->AudioOutputStream(), nullptr);
  f->Speech->CloseWaveFile();
  EXPECT_LE(fs::file_size(wav), 44u);  // nothing of the sample went into the file
  // The sample (two lines: narration and dialogue) was heard, some seconds of it.
  const std::string raw = ReadFile(recording);
  size_t loud = 0;
  for (size_t i = 0; i + 1 < raw.size(); i += 2) {
    int16_t sample;
    std::memcpy(&sample, raw.data() + i, 2);
    if (sample > 1000 || sample < -1000) ++loud;
  }
  EXPECT_GT(raw.size() / 2, 22050u * 3);
  EXPECT_GT(loud, 2000u);
  if (own) f->Speech = nullptr;
}

// Where the speakers cannot be opened, the voice test and the dictionary's
// listen button say so in Russian, once each, and the sound library's own
// complaints stay off stderr.
TEST_F(PanelsTest, TheVoiceTestAndTheListenButtonSayWhenTheSpeakersCannotBeOpened) {
  TFormMain* f = Open();
  ASSERT_NE(f->Speech, nullptr) << "the window has no voice";
  f->Speech->SelectVoice(0);
  std::string errors;
  {
    tovik_test::NoSoundOutput noSound(folder_);
    tovik_test::StderrCapture capture(folder_ / "stderr.txt");
    f->FlatSpeedButtonTestClick();
    f->FlatEditPron->setText(QString::fromUtf8("молоко"));
    f->FlatSpeedButtonTestWordClick();
    errors = capture.Text();
  }
  const QString speakers = QString::fromUtf8(sapi::kSpeakersFailed);
  EXPECT_EQ(messages_, (std::vector<QString>{speakers, speakers}));
  EXPECT_EQ(errors.find("ALSA"), std::string::npos) << errors;
}

TEST_F(PanelsTest, TheVoiceTestWithoutAVoiceDoesNothing) {
  TFormMain* f = Open();
  TSpeech* speech = f->Speech;
  f->Speech = nullptr;  // the speech platform could not be started
  f->FlatSpeedButtonTestClick();
  EXPECT_TRUE(messages_.empty());
  f->Speech = speech;
}

// ---- dictionary file and tray icon ---------------------------------------------------

TEST_F(PanelsTest, TheSaveButtonWritesTheDictionaryAndReportsAFailure) {
  TFormMain* f = Open();
  f->ListBoxDic->clear();
  f->ListBoxDic->addItem(QString::fromUtf8("ул.=улица"));
  f->ListBoxDic->addItem(QStringLiteral("="));
  f->FlatSpeedButtonSaveDic->click();
  EXPECT_EQ(ReadFile(folder_ / "Tovik.dic"), Utf8ToCp1251("ул.=улица\r\n"));
  EXPECT_TRUE(messages_.empty());

  fs::remove(folder_ / "Tovik.dic");
  fs::create_directory(folder_ / "Tovik.dic");  // cannot be written
  f->FlatSpeedButtonSaveDic->click();
  EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(PanelsTest, TheTrayIconBringsTheWindowBackWithoutASecondSetUp) {
  TFormMain* f = Open();
  MakeReady(f);
  f->Files = {"queued.txt"};
  for (int i = 0; i < 3; ++i) {
    f->setWindowState(Qt::WindowMinimized);
    f->hide();  // as the tray does on minimising
    QApplication::processEvents();
    ASSERT_FALSE(f->isVisible());
    if (i == 0) emit f->CoolTrayIcon->activated(QSystemTrayIcon::Trigger);
    if (i == 1) emit f->CoolTrayIcon->activated(QSystemTrayIcon::DoubleClick);
    if (i == 2) emit f->CoolTrayIcon->messageClicked();  // the end-of-run balloon
    QApplication::processEvents();
    EXPECT_TRUE(f->isVisible()) << i;
    EXPECT_FALSE(f->windowState() & Qt::WindowMinimized) << i;
  }
  EXPECT_EQ(f->Files, std::vector<std::string>{"queued.txt"});
  EXPECT_EQ(f->State, TRunState::Ready);
  // A context-menu click does not restore.
  f->hide();
  emit f->CoolTrayIcon->activated(QSystemTrayIcon::Context);
  EXPECT_FALSE(f->isVisible());
}

}  // namespace

int main(int argc, char** argv) { return tovik_test::RunWindowTests(argc, argv); }
