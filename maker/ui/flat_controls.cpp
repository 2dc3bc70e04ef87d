// The window's control classes.
#include "ui/flat_controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEnterEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFocusEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QProxyStyle>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>
#include <climits>

namespace tovik {

// ---- TFlatSpeedButton -----------------------------------------------------

TFlatSpeedButton::TFlatSpeedButton(QWidget* parent) : QToolButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAutoRaise(true);
  setIconSize(QSize(16, 16));
  setToolButtonStyle(Qt::ToolButtonIconOnly);
}

// Clearing icon and index before the null check means a null picture leaves the button blank, with
// GlyphIndex() at -1 whatever index was passed.
void TFlatSpeedButton::SetGlyph(const QPixmap& pair, int imageIndex) {
  setIcon(QIcon());
  glyphIndex_ = -1;
  if (pair.isNull()) return;
  QIcon icon;
  icon.addPixmap(pair.copy(0, 0, 16, 16), QIcon::Normal);
  // Active is what a hovered button shows; giving it the normal half keeps the glyph the same
  // under the mouse.
  icon.addPixmap(pair.copy(0, 0, 16, 16), QIcon::Active);
  icon.addPixmap(pair.copy(16, 0, 16, 16), QIcon::Disabled);
  setIcon(icon);
  glyphIndex_ = imageIndex;
}

// ---- TFlatEdit --------------------------------------------------------------

TFlatEdit::TFlatEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text == shown_) return;
    // Stored before the signal goes out, so a slot that sets the text again is compared with the
    // text now on show, not with the one before it.
    shown_ = text;
    emit Change();
  });
}

void TFlatEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  emit Exit();
}

// ---- TFlatMemo --------------------------------------------------------------

TFlatMemo::TFlatMemo(QWidget* parent) : QPlainTextEdit(parent) {}

void TFlatMemo::SetText(const QString& text) {
  QString t = text;
  // CR LF has to go first: with the two replacements swapped, "a\r\nb" would become "a\n\nb" and
  // gain an empty line.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  setPlainText(t);
}

// ---- TFlatSpinEditInteger ---------------------------------------------------

namespace {

// An arrow drawn as a small filled triangle.
QIcon ArrowIcon(bool up) {
  QPixmap pm(7, 4);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 40, 40));
  QPolygon tri;
  if (up)
    tri << QPoint(0, 3) << QPoint(6, 3) << QPoint(3, 0);
  else
    tri << QPoint(0, 0) << QPoint(6, 0) << QPoint(3, 3);
  p.drawPolygon(tri);
  // Painting on pm must be finished before the icon takes it and before it is drawn into the grey
  // copy below.
  p.end();
  QIcon icon(pm);
  QPixmap grey(pm.size());
  grey.fill(Qt::transparent);
  QPainter g(&grey);
  g.setOpacity(0.35);
  g.drawPixmap(0, 0, pm);
  g.end();
  icon.addPixmap(grey, QIcon::Disabled);
  return icon;
}

// Accepts a decimal number with nothing around it and leaves *value alone on failure. A number too
// large for int is clamped, so "3000000000" gives 2147483647; one too large even for 64 bits fails
// like any other bad text.
bool ParseInt(const QString& text, int* value) {
  bool ok = false;
  qlonglong v = text.toLongLong(&ok, 10);
  // toLongLong() skips blanks at both ends, so the comparison with the trimmed text is what
  // rejects " 5".
  if (!ok || text.isEmpty() || text.trimmed() != text) return false;
  *value = static_cast<int>(std::clamp<qlonglong>(v, INT_MIN, INT_MAX));
  return true;
}

}  // namespace

TFlatSpinEditInteger::TFlatSpinEditInteger(QWidget* parent) : QWidget(parent) {
  edit_ = new QLineEdit(this);
  up_ = new QToolButton(this);
  down_ = new QToolButton(this);
  for (QToolButton* b : {up_, down_}) {
    // Without focus of their own the arrows leave it in the text field, so clicking one does not
    // trigger Leave() in the middle of an edit. Auto-repeat sends clicked() again and again while
    // an arrow is held.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);
    b->setIconSize(QSize(7, 4));
  }
  up_->setIcon(ArrowIcon(true));
  down_->setIcon(ArrowIcon(false));
  connect(up_, &QToolButton::clicked, this, &TFlatSpinEditInteger::StepUp);
  connect(down_, &QToolButton::clicked, this, &TFlatSpinEditInteger::StepDown);
  connect(edit_, &QLineEdit::textChanged, this, [this] { TextEdited(); });
  // The keyboard focus sits in the inner edit, so its keys and its focus loss reach this class
  // only through eventFilter().
  edit_->installEventFilter(this);
  setFocusProxy(edit_);
  SetEditorEnabled(false);
  SetValue(0);
}

// The shown text is not touched, so a caller that changes the range follows it with SetValue().
// Raising max_ to at least min_ keeps the condition std::clamp() needs in SetValue().
void TFlatSpinEditInteger::SetRange(int minValue, int maxValue) {
  min_ = minValue;
  max_ = std::max(minValue, maxValue);
}

// Not clamped: after SetText("500") with a range of 0 to 100 this returns 500.
int TFlatSpinEditInteger::Value() const {
  int v = 0;
  return ParseInt(edit_->text(), &v) ? v : 0;
}

// The new text travels through the edit's textChanged signal to TextEdited(), which raises
// Change(); setting the value already shown raises nothing.
void TFlatSpinEditInteger::SetValue(int value) { SetText(QString::number(std::clamp(value, min_, max_))); }

QString TFlatSpinEditInteger::Text() const { return edit_->text(); }

void TFlatSpinEditInteger::SetText(const QString& text) { edit_->setText(text); }

void TFlatSpinEditInteger::SetEditorEnabled(bool typing) {
  typing_ = typing;
  // Read-only refuses typing, pasting and cutting; the arrows still work.
  edit_->setReadOnly(!typing);
  // The pattern limits the characters, not their order: "5-3" can be typed, and Value() then reads
  // it as 0.
  if (typing)
    edit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-+0-9]*")), edit_));
  else
    edit_->setValidator(nullptr);
}

void TFlatSpinEditInteger::SetHint(const QString& hint) {
  setToolTip(hint);
  edit_->setToolTip(hint);
}

void TFlatSpinEditInteger::StepUp() { Step(step_); }
void TFlatSpinEditInteger::StepDown() { Step(-step_); }

// The sum is made in 64 bits so that a step at the edge of int cannot overflow; SetValue() then
// applies the range. With a range of 0 to 5000 and a step of 10, 4995 goes to 5005 and is shown as
// 5000. Text that is no number counts as 0.
void TFlatSpinEditInteger::Step(int delta) {
  if (!isEnabled()) return;
  long long v = static_cast<long long>(Value()) + delta;
  SetValue(static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)));
}

void TFlatSpinEditInteger::TextEdited() {
  QString text = edit_->text();
  if (text == shown_) return;
  shown_ = text;
  emit Change();
}

// With a range of 1 to 9999 a typed "0" becomes "1". The correction comes before Exit(), so
// Change() is raised first and a slot on Exit() reads the corrected value.
void TFlatSpinEditInteger::Leave() {
  int v = 0;
  if (typing_ && ParseInt(edit_->text(), &v) && (v < min_ || v > max_)) SetValue(v);
  emit Exit();
}

void TFlatSpinEditInteger::resizeEvent(QResizeEvent*) {
  const int bw = 13;
  const int h = height();
  edit_->setGeometry(0, 0, std::max(0, width() - bw), h);
  up_->setGeometry(width() - bw, 0, bw, h / 2);
  // The lower arrow takes the odd pixel: a height of 21 is split into 10 and 11.
  down_->setGeometry(width() - bw, h / 2, bw, h - h / 2);
}

// Up and Down are consumed here, before the edit sees them, so they step the value even while it
// is read-only. The focus loss is only observed and passed on, because the edit needs it too.
bool TFlatSpinEditInteger::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Up) {
        StepUp();
        return true;
      }
      if (key->key() == Qt::Key_Down) {
        StepDown();
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      Leave();
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- TFlatCheckBox ----------------------------------------------------------

TFlatCheckBox::TFlatCheckBox(QWidget* parent) : QCheckBox(parent) {
  // toggled() also reports changes made through SetChecked(), which clicked() would not; setting
  // the state it already has raises nothing.
  connect(this, &QCheckBox::toggled, this, [this] { emit Click(); });
}

// ---- TFlatComboBox ----------------------------------------------------------

namespace {

// The application's style, except that a combo box opens its list as a
// list of a few rows with a scroll bar, not as a menu of every item that
// can run past the screen's edge.
class TListPopupStyle : public QProxyStyle {
 public:
  // A proxy style takes ownership of its base style, so each one gets a fresh instance by name;
  // wrapping the application's own style object would delete it along with the first combo box.
  TListPopupStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

TFlatComboBox::TFlatComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  auto* popupStyle = new TListPopupStyle();
  // setStyle() does not take ownership, so the box is made the parent and the style goes with it.
  popupStyle->setParent(this);
  setStyle(popupStyle);
  setMaxVisibleItems(VisibleItems);
  // activated() also comes when the user picks the item that is already selected, so Change() does
  // not prove that the selection differs.
  connect(this, qOverload<int>(&QComboBox::activated), this, [this] { emit Change(); });
  // an item that is shown shortened is whole in the box's tooltip
  connect(this, &QComboBox::currentIndexChanged, this, [this] {
    const QString text = currentText();
    setToolTip(LabelText(text) != text ? text : QString());
  });
}

// Asks the style for the text field's rectangle, so frame and arrow are already left out.
// LabelFont() and LabelText() both measure against this width and must keep doing so to agree.
int TFlatComboBox::LabelWidth() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  return field.width() - 2;  // the label keeps a pixel free on each side
}

QFont TFlatComboBox::LabelFont(const QString& text) const {
  const int room = LabelWidth();
  QFont f = font();
  // Captures f by reference, so each call measures the font as narrowed so far. The steps add up:
  // spacing is reduced on top of the smallest stretch, and size on top of both.
  auto fits = [&] { return QFontMetrics(f).horizontalAdvance(text) <= room; };
  if (fits()) return f;
  // condensed letters first, then closer letters, then smaller ones, each
  // only as far as the text is still read easily
  for (int stretch = 95; stretch >= MinStretch; stretch -= 5) {
    f.setStretch(stretch);
    if (fits()) return f;
  }
  for (int spacing = 98; spacing >= MinSpacing; spacing -= 2) {
    f.setLetterSpacing(QFont::PercentageSpacing, spacing);
    if (fits()) return f;
  }
  // pixelSize() is -1 for a font set in points; QFontInfo then supplies the real size. From 11
  // pixels the loop tries 10 and 9.
  const int pixels = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
  for (int size = pixels - 1; size >= MinPixelSize; --size) {
    f.setPixelSize(size);
    if (fits()) return f;
  }
  // Even the narrowest form is too wide here; LabelText() then shortens the text in this same
  // font.
  return f;
}

QString TFlatComboBox::LabelText(const QString& text) const {
  const QFont f = LabelFont(text);
  return QFontMetrics(f).elidedText(text, Qt::ElideRight, LabelWidth());
}

void TFlatComboBox::showPopup() {
  // the open list is as wide as its widest item (with the scroll bar), so
  // that no item is shortened there, but no wider than the screen
  QAbstractItemView* list = view();
  int width =
      list->sizeHintForColumn(0) + list->verticalScrollBar()->sizeHint().width() + 2 * list->frameWidth() + 8;
  if (const QScreen* where = screen()) width = std::min(width, where->availableGeometry().width());
  // Worked out at each opening, so items added since the last one count. The list is never
  // narrower than the box itself, and the width must be set before the base class lays the popup
  // out.
  list->setMinimumWidth(std::max(width, this->width()));
  QComboBox::showPopup();
}

void TFlatComboBox::paintEvent(QPaintEvent* /*event*/) {
  // QComboBox's own drawing, with the label in a font that fits it
  QStylePainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  // The font is chosen from the full text, before the next line replaces it: measured on the
  // shortened text, LabelFont() could settle on a wider font than the one the shortening was made
  // for.
  painter.setFont(LabelFont(option.currentText));
  option.currentText = LabelText(option.currentText);
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

// Deselecting or selecting here raises no Change(), since that follows activated(), which the
// program's own calls do not send.
void TFlatComboBox::SetItemIndex(int index) { setCurrentIndex(index >= 0 && index < count() ? index : -1); }

// ---- TLabel -----------------------------------------------------------------

TLabel::TLabel(QWidget* parent) : QLabel(parent) {}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // The label on which the button was pressed gets the release even when the mouse has moved off
  // it, so the position test lets the user cancel a click by dragging away.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Click();
}

void TLabel::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  emit MouseEnter();
}

void TLabel::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  emit MouseLeave();
}

// ---- containers ---------------------------------------------------------------

TFlatGroupBox::TFlatGroupBox(QWidget* parent) : QGroupBox(parent) {}

TFlatPanel::TFlatPanel(QWidget* parent) : QFrame(parent) { setFrameShape(QFrame::NoFrame); }

TFlatProgressBar::TFlatProgressBar(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  setRange(0, 100);
  // A new progress bar is in its reset state, below its minimum; this gives it a definite 0.
  setValue(0);
}

// Rows stay in the order in which they are inserted.
TListBox::TListBox(QWidget* parent) : QListWidget(parent) { setSortingEnabled(false); }

}  // namespace tovik
