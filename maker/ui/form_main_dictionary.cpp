// The dictionary panel: loading and saving "Tovik.dic", the search, the
// editor of the selected entry and the collection of proper names.
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidgetItem>
#include <QObject>

#include <chrono>
#include <cmath>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "core/cp1251.h"
#include "core/dictionary.h"
#include "core/text_processor.h"
#include "platform/message_box.h"
#include "speech/speech.h"
#include "ui/form_main.h"

namespace tovik {

namespace {

// Set while the program itself moves the list's selection, so that only the
// user's choice of an entry runs ListBoxDicClick.
bool SelectingByProgram = false;

// Row of the selected entry, or -1. A list can keep a current row whose selection has been
// cleared, so the row counts only while its item is selected too.
int ItemIndex(const TListBox* list) {
  int row = list->currentRow();
  if (row < 0 || row >= list->count() || !list->item(row)->isSelected()) return -1;
  return row;
}

// Selects a row without running ListBoxDicClick, because the change signal arrives while the flag
// is up. A caller that wants the edits to follow calls ListBoxDicClick itself. An index outside
// the list, such as -1 or 0 on an empty list, leaves nothing selected.
void SetItemIndex(TListBox* list, int index) {
  SelectingByProgram = true;
  if (index >= 0 && index < list->count()) {
    list->setCurrentRow(index);
  } else {
    list->clearSelection();
    list->setCurrentRow(-1);
  }
  SelectingByProgram = false;
}

std::string ItemText(const TListBox* list, int index) { return QStringToCp1251(list->item(index)->text()); }

// F2 in the pronunciation edit; the Enter key of the find edit comes through
// its returnPressed signal. The filter belongs to the edit and goes with it;
// it tells the edit's events apart by the edit it was made for, so the
// events the edit still gets while the window is being destroyed (after the
// window has ceased to be a TFormMain) never reach the window.
class PronKeyFilter : public QObject {
 public:
  PronKeyFilter(TFormMain* form, QObject* edit) : QObject(edit), form_(form), edit_(edit) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == edit_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2) {
      form_->FlatEditPronKeyDown(Qt::Key_F2);
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TFormMain* form_;
  QObject* edit_;
};

}  // namespace

void TFormMain::ConnectDictionaryEvents() {
  // The index follows every change of the list's items.
  const QAbstractItemModel* model = ListBoxDic->model();
  connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
    for (int row = first; row <= last; ++row)
      DictionaryIndex.Insert(static_cast<std::size_t>(row), ItemText(ListBoxDic, row));
  });
  connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex&, int first, int last) {
            DictionaryIndex.Erase(static_cast<std::size_t>(first),
                                  static_cast<std::size_t>(last - first + 1));
          });
  connect(model, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
            for (int row = topLeft.row(); row <= bottomRight.row() && row < ListBoxDic->count(); ++row)
              DictionaryIndex.Set(static_cast<std::size_t>(row), ItemText(ListBoxDic, row));
          });
  auto rebuild = [this] {
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(ListBoxDic->count()));
    for (int i = 0; i < ListBoxDic->count(); ++i) entries.push_back(ItemText(ListBoxDic, i));
    DictionaryIndex.Reset(std::move(entries));
  };
  connect(model, &QAbstractItemModel::modelReset, this, rebuild);
  connect(model, &QAbstractItemModel::layoutChanged, this, rebuild);
  connect(model, &QAbstractItemModel::rowsMoved, this, rebuild);

  connect(ListBoxDic, &QListWidget::currentRowChanged, this, [this](int) {
    if (!SelectingByProgram) ListBoxDicClick();
  });
  connect(ListBoxDic, &QListWidget::itemClicked, this, [this](QListWidgetItem*) {
    if (!SelectingByProgram) ListBoxDicClick();
  });
  connect(FlatEditText, &TFlatEdit::Change, this, [this] { FlatEditTextChange(); });
  connect(FlatEditPron, &TFlatEdit::Change, this, [this] { FlatEditPronChange(); });
  connect(FlatEditFind, &QLineEdit::returnPressed, this, [this] { FlatEditFindKeyPress(13); });
  FlatEditPron->installEventFilter(new PronKeyFilter(this, FlatEditPron));
  connect(FlatSpeedButtonFind, &QToolButton::clicked, this, [this] { FlatSpeedButtonFindClick(); });
  connect(FlatSpeedButtonNew, &QToolButton::clicked, this, [this] { FlatSpeedButtonNewClick(); });
  connect(FlatSpeedButtonDelete, &QToolButton::clicked, this, [this] { FlatSpeedButtonDeleteClick(); });
  connect(FlatSpeedButtonTestWord, &QToolButton::clicked, this, [this] { FlatSpeedButtonTestWordClick(); });
  connect(FlatSpeedButtonPropers, &QToolButton::clicked, this, [this] { FlatSpeedButtonPropersClick(); });
}

std::vector<std::string> TFormMain::DictionaryEntries() const { return DictionaryIndex.Entries(); }

// Keeps the order of the file. When the file cannot be loaded the list stays as it was. An empty
// list gets one blank entry, so that the edits have a row to write to.
void TFormMain::LoadDictionary() {
  ListBoxDic->setSortingEnabled(false);
  std::vector<std::string> entries;
  if (LoadDictionaryFile(DictionaryFileName(), entries)) {
    ListBoxDic->clear();
    for (const std::string& entry : entries) ListBoxDic->addItem(Cp1251ToQString(entry));
  }
  if (ListBoxDic->count() > 0) {
    SetItemIndex(ListBoxDic, 0);
    ListBoxDicClick();
  } else {
    FlatSpeedButtonNewClick();
  }
}

void TFormMain::SaveDictionary() {
  for (int i = ListBoxDic->count() - 1; i >= 0; --i) {
    if (ListBoxDic->item(i)->text() == QStringLiteral("=")) {
      SelectingByProgram = true;
      delete ListBoxDic->takeItem(i);
      SelectingByProgram = false;
    }
  }
  SaveDictionaryFile(DictionaryFileName(), DictionaryIndex.Entries());
}

int TFormMain::FindInDictionary(const std::string& word, bool exact) {
  if (exact) return DictionaryIndex.FindExact(word);
  return tovik::FindInDictionary(DictionaryIndex.Entries(), word, false);
}

// Shows the selected entry in the three edits. DicEditLock is up meanwhile, since otherwise
// filling one edit would write a mix of the new and the previous entry back into the list. With no
// selection the edits are emptied, entry 0 is selected and DicEditsCleared is raised for
// FlatEditTextChange.
void TFormMain::ListBoxDicClick() {
  DicEditLock = true;
  const int index = ItemIndex(ListBoxDic);
  if (index < 0) {
    FlatEditFind->setText(QString());
    FlatEditText->setText(QString());
    FlatEditPron->setText(QString());
    SetItemIndex(ListBoxDic, 0);
    DicEditsCleared = true;
  } else {
    const std::string entry = ItemText(ListBoxDic, index);
    FlatEditText->setText(Cp1251ToQString(DictionaryEntryText(entry)));
    FlatEditFind->setText(FlatEditText->text());
    FlatEditPron->setText(Cp1251ToQString(DictionaryEntryPronunciation(entry)));
    DicEditsCleared = false;
  }
  DicEditLock = false;
}

// Both edits write the selected entry back at every change.  After a search
// that found nothing the edits show no entry although entry 0 is selected:
// what the user types then goes into a new entry instead of overwriting
// entry 0.
void TFormMain::FlatEditTextChange() {
  if (DicEditLock) return;
  const QString entry = FlatEditText->text() + QStringLiteral("=") + FlatEditPron->text();
  // Typing "c" into the emptied text edit appends "c=" and selects it. The flag is down by then,
  // so the next letter changes that same row. The edits are not reloaded, which would disturb the
  // typing.
  if (DicEditsCleared) {
    DicEditsCleared = false;
    ListBoxDic->addItem(entry);
    SetItemIndex(ListBoxDic, ListBoxDic->count() - 1);
    return;
  }
  const int index = ItemIndex(ListBoxDic);
  if (index >= 0) ListBoxDic->item(index)->setText(entry);
}

// An entry is always rebuilt from both edits, so one handler serves both.
void TFormMain::FlatEditPronChange() { FlatEditTextChange(); }

void TFormMain::FlatSpeedButtonFindClick() {
  int found;
  try {
    found = FindInDictionary(QStringToCp1251(FlatEditFind->text()), false);
  } catch (const std::exception& error) {
    ReportException(error);  // a text that is no valid expression
    return;
  }
  // A negative result clears the selection, and ListBoxDicClick below then takes its branch for no
  // entry. After an exception neither the selection nor the edits have changed.
  SetItemIndex(ListBoxDic, found);
  if (found >= 0) ListBoxDic->scrollToItem(ListBoxDic->item(found), QAbstractItemView::PositionAtTop);
  ListBoxDicClick();
}

void TFormMain::FlatEditFindKeyPress(char key) {
  if (key == 13) FlatSpeedButtonFind->Click();
}

void TFormMain::FlatSpeedButtonNewClick() {
  ListBoxDic->addItem(QString());
  SetItemIndex(ListBoxDic, ListBoxDic->count() - 1);
  // Loads the blank row into the edits and lowers DicEditsCleared, so that typing fills this row
  // instead of adding another.
  ListBoxDicClick();
  FlatEditText->setFocus();
}

void TFormMain::FlatSpeedButtonDeleteClick() {
  int index = ItemIndex(ListBoxDic);
  if (index >= 0) {
    SelectingByProgram = true;
    delete ListBoxDic->takeItem(index);
    SelectingByProgram = false;
  }
  // The entry that moves up into the gap is selected next, or the new last one. Of three entries,
  // deleting row 0 keeps index 0, while deleting row 2 leaves two rows and gives index 1.
  if (index > ListBoxDic->count() - 1) index = ListBoxDic->count() - 1;
  if (ListBoxDic->count() == 0) {
    SetItemIndex(ListBoxDic, 0);
    FlatSpeedButtonNewClick();
  } else {
    SetItemIndex(ListBoxDic, index);
    ListBoxDicClick();
  }
}

void TFormMain::FlatSpeedButtonTestWordClick() {
  if (Speech == nullptr) return;
  try {
    Speech->UseSpeakers();
    Speech->Speak(QStringToCp1251(FlatEditPron->text()));
  } catch (const std::exception& error) {
    ReportException(error);
  }
}

// Inserts ">" at the caret, or before the selection, whose text is kept. With the caret at 1,
// "abc" becomes "a>bc". setText moves the caret to the end, so it is put back, now just before the
// mark.
void TFormMain::FlatEditPronKeyDown(int key) {
  if (key != Qt::Key_F2) return;
  const int caret =
      FlatEditPron->hasSelectedText() ? FlatEditPron->selectionStart() : FlatEditPron->cursorPosition();
  const QString text = FlatEditPron->text();
  FlatEditPron->setText(text.left(caret) + QStringLiteral(">") + text.mid(caret));
  FlatEditPron->setCursorPosition(caret);
}

void TFormMain::FlatSpeedButtonPropersClick() {
  if (TextProcessor == nullptr) return;
  TProperSearchReport report;
  report.Status = [this](const std::string& text) { SetStatus(text); };
  // The bar repaints itself at every change; for every block of a short
  // book that would take longer than the search itself. It shows the block
  // reached at most every 50 ms.
  auto shown = std::chrono::steady_clock::now();
  report.Progress = [this, &shown](int block, int count) {
    if (block < 0 || count <= 0) {
      ProgressBarWrite->setValue(ProgressBarWrite->minimum());
    } else {
      const auto now = std::chrono::steady_clock::now();
      if (now - shown < std::chrono::milliseconds(50)) return;
      shown = now;
      ProgressBarWrite->setValue(
          static_cast<int>(std::nearbyint(static_cast<double>(ProgressBarWrite->maximum()) / count * block)));
    }
  };
  const std::vector<std::string> names = TextProcessor->FindPropers(&report);
  for (const std::string& name : names) {
    if (FindInDictionary(name, true) == -1) ListBoxDic->addItem(Cp1251ToQString(name + "=" + name));
  }
}

}  // namespace tovik
