// The window's control classes. They keep the behaviour that the rest of
// Tovik relies on:
//  - a spin edit clamps every value set to its range and shows it as
//    decimal text; its arrows add or subtract its step, clamped;
//  - edits and spin edits raise their change event only when the shown text
//    really changes, whether the program or the user changed it;
//  - a check box raises its click event on every change of its state, also
//    when the program ticks it;
//  - a combo box raises its change event only on the user's choice, and an
//    item index that names no item leaves it without a selection.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QToolButton>

namespace tovik {

// A flat button with a glyph and no keyboard focus.
class TFlatSpeedButton : public QToolButton {
  Q_OBJECT
 public:
  explicit TFlatSpeedButton(QWidget* parent);
  // Takes a 32 x 16 picture: the normal glyph on the left, the disabled one
  // on the right. The old glyph is cleared first.
  void SetGlyph(const QPixmap& pair, int imageIndex);
  // Number of the image list's picture shown now (-1 for none).
  int GlyphIndex() const { return glyphIndex_; }
  void SetHint(const QString& hint) { setToolTip(hint); }
  QString Hint() const { return toolTip(); }
  // A click by the program: does nothing while the button is disabled.
  void Click() { click(); }

 private:
  int glyphIndex_ = -1;
};

// The about panel's close button: a speed button of its own name.
class TFlatButton : public TFlatSpeedButton {
  Q_OBJECT
 public:
  using TFlatSpeedButton::TFlatSpeedButton;
};

// A one-line edit. Change() fires only when the shown text changes.
class TFlatEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TFlatEdit(QWidget* parent);
  void SetHint(const QString& hint) { setToolTip(hint); }
  QString Hint() const { return toolTip(); }
 signals:
  void Change();
  // The edit lost the keyboard focus.
  void Exit();

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QString shown_;
};

// A multi-line text box.
class TFlatMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TFlatMemo(QWidget* parent);
  void SetHint(const QString& hint) { setToolTip(hint); }
  // Lines may end in CR LF, LF or CR.
  void SetText(const QString& text);
  QString Text() const { return toPlainText(); }
};

// An integer spin edit: a text field with two arrow buttons.
class TFlatSpinEditInteger : public QWidget {
  Q_OBJECT
 public:
  explicit TFlatSpinEditInteger(QWidget* parent);

  void SetRange(int minValue, int maxValue);
  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  void SetIncrement(int step) { step_ = step; }
  int Increment() const { return step_; }

  // The number in the shown text; 0 when the text is not a whole number.
  int Value() const;
  // Clamps to the range and shows the value as decimal text.
  void SetValue(int value);
  // The shown text, set as it is (not clamped).
  QString Text() const;
  void SetText(const QString& text);

  // Typing on: digits and signs may be typed; on leaving, a number outside
  // the range becomes the nearer limit, any other text stays. Typing off:
  // nothing can be typed, pasted or cut; only the arrows change the value.
  void SetEditorEnabled(bool typing);
  bool EditorEnabled() const { return typing_; }

  void SetHint(const QString& hint);
  QString Hint() const { return toolTip(); }

  // The arrows: one step up or down, clamped.
  void StepUp();
  void StepDown();

  QLineEdit* Editor() const { return edit_; }

 signals:
  void Change();
  void Exit();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Step(int delta);
  void TextEdited();
  void Leave();

  QLineEdit* edit_;
  QToolButton* up_;
  QToolButton* down_;
  int min_ = 0;
  int max_ = 100;
  int step_ = 1;
  bool typing_ = false;
  QString shown_;
};

// A check box whose Click() fires on every change of its state.
class TFlatCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit TFlatCheckBox(QWidget* parent);
  bool Checked() const { return isChecked(); }
  void SetChecked(bool on) { setChecked(on); }
 signals:
  void Click();
};

// A drop-down list. Change() fires on the user's choice only.
//
// The closed box shows its item whole: an item too wide for the box is
// drawn in a narrower form of the box's font (condensed, then with less
// spacing, then smaller, each only as far as it is still read easily). An
// item that is too long even then ends in "…" and is whole in the box's
// tooltip; no item is cut off in the middle of a letter. The open list shows
// at most VisibleItems items, with a scroll bar for the rest, and is as wide
// as its widest item.
class TFlatComboBox : public QComboBox {
  Q_OBJECT
 public:
  static constexpr int VisibleItems = 16;
  // The narrowest form of the font the closed box uses.
  static constexpr int MinStretch = 80, MinSpacing = 94, MinPixelSize = 9;

  explicit TFlatComboBox(QWidget* parent);
  int ItemIndex() const { return currentIndex(); }
  // An index that names no item leaves the list without a selection.
  void SetItemIndex(int index);
  QString SelectedText() const { return currentIndex() >= 0 ? currentText() : QString(); }

  // The room for the item's text in the closed box, in pixels.
  int LabelWidth() const;
  // The font the closed box draws `text` in: the box's own font when the
  // text fits, else the widest narrower form in which it fits.
  QFont LabelFont(const QString& text) const;
  // The text the closed box shows for `text` in that font: all of it, or,
  // when it cannot fit, its beginning and "…".
  QString LabelText(const QString& text) const;
 signals:
  void Change();

 public:
  void showPopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A label that reports clicks and the mouse entering and leaving it.
class TLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TLabel(QWidget* parent);
  void SetHint(const QString& hint) { setToolTip(hint); }
 signals:
  void Click();
  void MouseEnter();
  void MouseLeave();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

class TFlatGroupBox : public QGroupBox {
  Q_OBJECT
 public:
  explicit TFlatGroupBox(QWidget* parent);
};

class TFlatPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TFlatPanel(QWidget* parent);
};

// A progress bar without a percentage text.
class TFlatProgressBar : public QProgressBar {
  Q_OBJECT
 public:
  explicit TFlatProgressBar(QWidget* parent);
};

// A plain list of text items, unsorted.
class TListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TListBox(QWidget* parent);
  void SetHint(const QString& hint) { setToolTip(hint); }
};

}  // namespace tovik
