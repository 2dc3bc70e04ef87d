// TFormMain: the settings, dictionary and about panels, the commands of the
// window's buttons outside the run itself (books, folder, voice test, links,
// saving the dictionary, the tray icon), the hotkeys and dropped files.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/cp1251.h"
#include "core/lang_text.h"
#include "core/text_processor.h"
#include "platform/message_box.h"
#include "platform/open_url.h"
#include "speech/speech.h"
#include "ui/form_main.h"
#include "ui/glyphs.h"

namespace tovik {

namespace {

constexpr int kParkedLeft = 5000;  // the about panel's left edge while hidden

QString Text(const char* key) { return Cp1251ToQString(GetLangText(key)); }

std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The extension of a path with its dot, from the last "." of its last part;
// empty when that part has none.
std::string ExtractFileExt(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot);
}

bool IsBookExtension(std::string ext) {
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* known : {".htm", ".html", ".txt", ".rtf", ".doc", ".fb2"})
    if (ext == known) return true;
  return false;
}

// The window sees every key and every drag before its controls: this filter
// watches the window's own native window, where both arrive first.
class TWindowEventFilter : public QObject {
 public:
  explicit TWindowEventFilter(TFormMain* form) : QObject(form), form_(form) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWindowType() || watched != form_->windowHandle())
      return QObject::eventFilter(watched, event);
    switch (event->type()) {
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        return form_->FormKeyDown(key->key(), key->modifiers());
      }
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!drag->mimeData()->hasUrls()) break;
        if (form_->State == TRunState::Working) {
          drag->ignore();  // nothing can be dropped while a run is in progress
        } else if (SetCopyAction(drag)) {
          drag->accept();
        } else {
          drag->ignore();
        }
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasUrls()) break;
        if (form_->State == TRunState::Working) {
          drop->ignore();
          return true;
        }
        std::vector<std::string> items;
        for (const QUrl& url : drop->mimeData()->urls())
          items.push_back(url.isLocalFile() ? PathBytes(url.toLocalFile()) : url.toString().toStdString());
        if (SetCopyAction(drop)) drop->accept();
        // The drop is taken in once the drag has ended, so that messages about
        // its items never keep the dragging program waiting.
        QPointer<TFormMain> form = form_;
        QTimer::singleShot(0, form_, [form, items] {
          if (form) form->WMDropFiles(items);
        });
        return true;
      }
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  // The dropped files are only read: the source must never take the drop
  // for a move and delete its files.
  static bool SetCopyAction(QDropEvent* event) {
    if (event->possibleActions() & Qt::CopyAction) {
      event->setDropAction(Qt::CopyAction);
    } else if (event->possibleActions() & Qt::LinkAction) {
      event->setDropAction(Qt::LinkAction);
    } else {
      return false;
    }
    return true;
  }

  TFormMain* form_;
};

void SetUnderline(TLabel* label, bool on) {
  QFont font = label->font();
  font.setUnderline(on);
  label->setFont(font);
}

void ClearStyles(TLabel* label) {
  QFont font = label->font();
  font.setBold(false);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  label->setFont(font);
}

}  // namespace

void TFormMain::ConnectPanelEvents() {
  connect(FlatSpeedButtonShrink, &QToolButton::clicked, this, [this] { FlatSpeedButtonShrinkClick(); });
  connect(FlatSpeedButtonShrinkRight, &QToolButton::clicked, this,
          [this] { FlatSpeedButtonShrinkRightClick(); });
  connect(FlatSpeedButtonOpen, &QToolButton::clicked, this, [this] { FlatSpeedButtonOpenClick(); });
  connect(FlatSpeedButtonSave, &QToolButton::clicked, this, [this] { FlatSpeedButtonSaveClick(); });
  connect(FlatSpeedButtonTest, &QToolButton::clicked, this, [this] { FlatSpeedButtonTestClick(); });
  connect(FlatSpeedButtonAbout, &QToolButton::clicked, this, [this] { FlatSpeedButtonAboutClick(); });
  connect(FlatButtonHideAbout, &QToolButton::clicked, this, [this] { FlatButtonHideAboutClick(); });
  connect(LabelEmail, &TLabel::MouseEnter, this, [this] { LabelEmailMouseEnter(); });
  connect(LabelEmail, &TLabel::MouseLeave, this, [this] { LabelEmailMouseLeave(); });
  connect(LabelEmail, &TLabel::Click, this, [this] { LabelEmailClick(); });
  connect(LabelURL, &TLabel::MouseEnter, this, [this] { LabelURLMouseEnter(); });
  connect(LabelURL, &TLabel::MouseLeave, this, [this] { LabelURLMouseLeave(); });
  connect(LabelURL, &TLabel::Click, this, [this] { LabelURLClick(); });
  connect(FlatSpeedButtonSaveDic, &QToolButton::clicked, this, [this] { FlatSpeedButtonSaveDicClick(); });
  connect(CoolTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) CoolTrayIconClick();
  });
  connect(CoolTrayIcon, &QSystemTrayIcon::messageClicked, this, [this] { CoolTrayIconClick(); });
  qApp->installEventFilter(new TWindowEventFilter(this));
}

// ---- the two panels --------------------------------------------------------------

void TFormMain::ShowSettings(bool show) {
  SettingsShown = show;
  if (show) {
    ShowDictionary(false);
    SetClientHeight(SettingsHeight);
    LoadGlyph(FlatSpeedButtonShrink, TGlyph::HideSettings);
    FlatSpeedButtonShrink->SetHint(Text("HideSettings"));
  } else {
    SetClientHeight(CompactHeight);
    LoadGlyph(FlatSpeedButtonShrink, TGlyph::ShowSettings);
    FlatSpeedButtonShrink->SetHint(Text("Settings"));
  }
}

void TFormMain::ShowDictionary(bool show) {
  DictionaryShown = show;
  if (show) {
    ShowSettings(false);
    SetClientWidth(DictionaryWidth);
    LoadGlyph(FlatSpeedButtonShrinkRight, TGlyph::HideDictionary);
    FlatSpeedButtonShrinkRight->SetHint(Text("HideDictionary"));
  } else {
    SetClientWidth(CompactWidth);
    LoadGlyph(FlatSpeedButtonShrinkRight, TGlyph::ShowDictionary);
    FlatSpeedButtonShrinkRight->SetHint(Text("Dictionary"));
  }
}

void TFormMain::FlatSpeedButtonShrinkClick() {
  ShowSettings(ClientHeight() < static_cast<int>(PixelsPerInch * 3.125));
}

void TFormMain::FlatSpeedButtonShrinkRightClick() { ShowDictionary(ClientWidth() < DictionaryWidth); }

// ---- books and folder --------------------------------------------------------------

void TFormMain::FlatSpeedButtonOpenClick() {
  // No preselected name: the name typed last time goes.
  psvOpenDialog->selectFile(QString());
  if (auto* name = psvOpenDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->clear();
  psvOpenDialog->setFileMode(QFileDialog::ExistingFiles);
  psvOpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
  if (psvOpenDialog->exec() != QDialog::Accepted) return;
  const QStringList chosen = psvOpenDialog->selectedFiles();
  if (chosen.isEmpty()) return;
  Files.clear();
  for (const QString& path : chosen) Files.push_back(PathBytes(path));
  FileIndex = 0;
  OpenTextFile(Files.front(), true);
}

void TFormMain::FlatSpeedButtonSaveClick() {
  QFileDialog browser(this, Text("ChooseFolder"));
  browser.setFileMode(QFileDialog::Directory);
  browser.setOption(QFileDialog::ShowDirsOnly, true);
  browser.setAcceptMode(QFileDialog::AcceptOpen);
  // Open with the present folder selected, where it still exists.
  const QFileInfo preset(FlatEditDestinationFolder->text());
  if (!FlatEditDestinationFolder->text().isEmpty() && preset.isDir()) {
    const QString folder = preset.absoluteFilePath();
    const QString parent = QFileInfo(folder).absolutePath();
    browser.setDirectory(parent);
    if (parent != folder) browser.selectFile(folder);
  } else {
    browser.setDirectory(QDir::homePath());
  }
  if (browser.exec() == QDialog::Accepted && !browser.selectedFiles().isEmpty()) {
    const QString folder = browser.selectedFiles().front();
    FlatEditDestinationFolder->setText(folder);
    if (TextProcessor != nullptr) TextProcessor->DestinationFolder = PathBytes(folder);
    FlatEditDestinationFolder->setFocus();
  }
  UpdateReadyState();
}

// ---- voice test --------------------------------------------------------------------

void TFormMain::FlatSpeedButtonTestClick() {
  if (Speech == nullptr || TextProcessor == nullptr) return;
  try {
    Speech->UseSpeakers();
    const std::vector<std::string> paragraphs =
        TextProcessor->FormatParagraphs(GetLangText("TestText"), DictionaryEntries());
    for (const std::string& paragraph : paragraphs) Speech->Speak(paragraph);
  } catch (const std::exception& error) {
    ReportException(error);
  }
}

// ---- about panel -------------------------------------------------------------------

bool TFormMain::AboutShown() const { return FlatPanelInfo->pos() == FlatSpeedButtonOpen->pos(); }

namespace {

// An e-mail link names an address after its "mailto:".
bool GivesMailAddress(const QString& link) {
  return link.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive) &&
         link.mid(7).trimmed().contains(u'@');
}

// A link leads somewhere: a file link to an existing file, any other link
// that is not empty.
bool LeadsSomewhere(const QString& link) {
  const QUrl url(link);
  if (link.trimmed().isEmpty() || !url.isValid()) return false;
  if (url.isLocalFile()) return QFileInfo(url.toLocalFile()).isFile();
  return !url.scheme().isEmpty();
}

}  // namespace

void TFormMain::FlatSpeedButtonAboutClick() {
  // A link is shown only where it leads somewhere: the e-mail link when the
  // UI texts give an address, the project page when it is there beside the
  // program (the program's files may have been copied without it).
  LabelEmail->setVisible(GivesMailAddress(LabelEmail->text()));
  LabelURL->setVisible(LeadsSomewhere(LabelURL->text()));
  FlatPanelInfo->move(FlatSpeedButtonOpen->pos());
  FlatPanelInfo->raise();
  SettingsShownBeforeAbout = SettingsShown;
  SetClientHeight(AboutHeight);
  // The dictionary panel goes, but its flag stays for the way back.
  const bool dictionaryShown = DictionaryShown;
  ShowDictionary(false);
  DictionaryShown = dictionaryShown;
}

void TFormMain::FlatButtonHideAboutClick() {
  FlatPanelInfo->move(kParkedLeft, FlatPanelInfo->y());
  if (State == TRunState::Working) {
    // During a run neither panel may come back: it would let the settings
    // or the dictionary be changed while the book is being written.
    ShowSettings(false);
    FlatEditTextFile->setFocus();
    ShowDictionary(false);
    return;
  }
  ShowSettings(SettingsShownBeforeAbout);
  FlatEditTextFile->setFocus();
  ShowDictionary(DictionaryShown);
}

void TFormMain::LabelEmailMouseEnter() { SetUnderline(LabelEmail, true); }
void TFormMain::LabelEmailMouseLeave() { ClearStyles(LabelEmail); }
void TFormMain::LabelEmailClick() { OpenUrl(LabelEmail->text()); }
void TFormMain::LabelURLMouseEnter() { SetUnderline(LabelURL, true); }
void TFormMain::LabelURLMouseLeave() { ClearStyles(LabelURL); }
void TFormMain::LabelURLClick() { OpenUrl(LabelURL->text()); }

// ---- dictionary file, tray icon --------------------------------------------------

void TFormMain::FlatSpeedButtonSaveDicClick() {
  try {
    SaveDictionary();
  } catch (const std::exception& error) {
    ReportException(error);
  }
}

void TFormMain::CoolTrayIconClick() {
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

// ---- hotkeys -----------------------------------------------------------------------

bool TFormMain::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
  if (shift & Qt::ControlModifier) {
    // Only Ctrl is tested: Shift or Alt may be held as well. The combination
    // is used up, whether it acted or not, so that no control takes it for
    // one of its own commands (a line edit deletes its line on Ctrl+U).
    switch (key) {
      case Qt::Key_O:
        if (FlatSpeedButtonOpen->isEnabled()) FlatSpeedButtonOpenClick();
        return true;
      case Qt::Key_S:
        if (FlatSpeedButtonSave->isEnabled()) FlatSpeedButtonSaveClick();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (FlatSpeedButtonPlay->isEnabled()) FlatSpeedButtonPlayClick();
        return true;
      case Qt::Key_U:
        if (FlatSpeedButtonShrink->isEnabled()) FlatSpeedButtonShrinkClick();
        return true;
      case Qt::Key_P:
        // The dictionary panel is hidden during a run; its command waits too.
        if (FlatSpeedButtonPropers->isEnabled() && State != TRunState::Working) FlatSpeedButtonPropersClick();
        return true;
      default: break;
    }
  }
  if (key == Qt::Key_F1) {
    FlatSpeedButtonAboutClick();
  } else if (key == Qt::Key_Escape && AboutShown()) {
    FlatButtonHideAboutClick();
  }
  return false;
}

// ---- dropped files and folders -----------------------------------------------------

void TFormMain::WMDropFiles(const std::vector<std::string>& items) {
  if (State == TRunState::Working) return;  // nothing changes while a run is in progress
  std::vector<std::string> books;
  for (const std::string& item : items) {
    std::error_code error;
    if (std::filesystem::is_directory(item, error)) {
      FlatEditDestinationFolder->setText(QString::fromUtf8(item));
    } else if (std::filesystem::exists(item, error) && IsBookExtension(ExtractFileExt(item))) {
      books.push_back(item);
    } else {
      ShowMessage(Text("WrongFileFormat") + QStringLiteral(": ") + QString::fromUtf8(ExtractFileExt(item)));
    }
  }
  if (!books.empty()) {
    OpenTextFile(books.front(), true);
    Files = std::move(books);
    FileIndex = 0;
  }
  UpdateReadyState();
}

}  // namespace tovik
