// The pictures of the window, drawn with QPainter.
#include "ui/glyphs.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <functional>

namespace tovik {

namespace {

// kInk and kGreen also colour TovikIcon, so a change here alters the buttons and the program's
// icon together.
const QColor kInk(36, 64, 112);  // dark blue
const QColor kGreen(40, 140, 60);
const QColor kRed(190, 40, 40);
const QColor kAmber(220, 160, 40);

using Draw = std::function<void(QPainter&)>;

// Drawn without a pen, so the shape ends exactly at its corners. The helpers leave their pen and
// brush set in the painter; whatever is drawn next must choose its own.
void Triangle(QPainter& p, QPointF a, QPointF b, QPointF c, const QColor& color) {
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawPolygon(QPolygonF() << a << b << c);
}

void Folder(QPainter& p) {
  p.setPen(QPen(kInk.darker(120), 1));
  p.setBrush(kAmber);
  QPainterPath path;
  // The half coordinates keep the outline sharp under antialiasing: a pen 1 wide centred on x =
  // 1.5 covers exactly the pixel column from 1 to 2.
  path.moveTo(1.5, 3.5);
  path.lineTo(6.5, 3.5);
  path.lineTo(8, 5.5);
  path.lineTo(14.5, 5.5);
  path.lineTo(14.5, 13.5);
  path.lineTo(1.5, 13.5);
  path.closeSubpath();
  p.drawPath(path);
}

void Floppy(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(kInk.lighter(150));
  p.drawRect(QRectF(2.5, 2.5, 11, 11));
  // The pen set above stays in force, so the white and the darker rectangle get the same outline
  // as the body. They must follow the body, which would otherwise cover them.
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4.5, 2.5, 7, 4));
  p.setBrush(kInk.lighter(110));
  p.drawRect(QRectF(5.5, 9.5, 5, 4));
}

void Speaker(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawPolygon(QPolygonF() << QPointF(2, 6) << QPointF(5, 6) << QPointF(9, 2) << QPointF(9, 14)
                            << QPointF(5, 10) << QPointF(2, 10));
  p.setPen(QPen(kInk, 1.3));
  p.setBrush(Qt::NoBrush);
  // QPainter counts angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
  // at -60 and spanning 120 degrees, the arc ends at +60 and bulges to the right, away from the
  // speaker.
  p.drawArc(QRectF(7, 4.5, 5, 7), -60 * 16, 120 * 16);
  p.drawArc(QRectF(7, 2, 8, 12), -60 * 16, 120 * 16);
}

void Chevrons(QPainter& p, int direction) {
  // direction: 0 down, 1 up, 2 right, 3 left
  p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  for (int k = 0; k < 2; ++k) {
    // The offset is 4 for the first chevron and 9 for the second. Pointing down, their tips lie at
    // 8 and 13, so the two stay within the 16-pixel square.
    qreal o = 4 + 5 * k;
    QPolygonF v;
    switch (direction) {
      case 0: v << QPointF(3, o) << QPointF(8, o + 4) << QPointF(13, o); break;
      case 1: v << QPointF(3, o + 4) << QPointF(8, o) << QPointF(13, o + 4); break;
      case 2: v << QPointF(o, 3) << QPointF(o + 4, 8) << QPointF(o, 13); break;
      default: v << QPointF(o + 4, 3) << QPointF(o, 8) << QPointF(o + 4, 13); break;
    }
    p.drawPolyline(v);
  }
}

// The position in this array is the image index that TGlyph names, because TImageList draws the
// entries in order. New pictures belong at the end; the spare entry 7 must stay, or every later
// index would shift by one.
const Draw kGlyphs[] = {
    // 0 start
    [](QPainter& p) {
      Triangle(p, {4, 2}, {4, 14}, {14, 8}, kGreen);
    },
    // 1 pause
    [](QPainter& p) {
      p.setPen(Qt::NoPen);
      p.setBrush(kRed);
      p.drawRect(QRectF(3.5, 2.5, 3.5, 11));
      p.drawRect(QRectF(9, 2.5, 3.5, 11));
    },
    // 2 show settings, 3 hide settings
    [](QPainter& p) { Chevrons(p, 0); },
    [](QPainter& p) { Chevrons(p, 1); },
    // 4 open a book: an open folder with a page
    [](QPainter& p) {
      // The folder comes first so that the page, drawn over it, seems to stick out at the top.
      Folder(p);
      p.setPen(QPen(kInk, 1));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(5.5, 1.5, 7, 8));
      p.drawLine(QPointF(7, 4), QPointF(11, 4));
      p.drawLine(QPointF(7, 6), QPointF(11, 6));
    },
    // 5 choose the folder: a folder with a down arrow
    [](QPainter& p) {
      Folder(p);
      Triangle(p, {5, 7}, {11, 7}, {8, 12}, kInk);
    },
    // 6 listen
    [](QPainter& p) { Speaker(p); },
    // 7 spare: a note
    [](QPainter& p) {
      p.setPen(QPen(kInk, 1.5));
      p.drawLine(QPointF(10, 2), QPointF(10, 11));
      p.setPen(Qt::NoPen);
      p.setBrush(kInk);
      p.drawEllipse(QRectF(5, 9.5, 5.5, 4.5));
    },
    // 8 help
    [](QPainter& p) {
      p.setPen(Qt::NoPen);
      p.setBrush(kInk);
      p.drawEllipse(QRectF(1, 1, 14, 14));
      p.setPen(Qt::white);
      QFont f(QStringLiteral("DejaVu Sans"));
      // A size in pixels, not points, keeps the character within the 16-pixel square whatever the
      // screen's resolution.
      f.setPixelSize(12);
      f.setBold(true);
      p.setFont(f);
      p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
    },
    // 9 hide help: a cross
    [](QPainter& p) {
      p.setPen(QPen(kRed, 2.2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(4, 4), QPointF(12, 12));
      p.drawLine(QPointF(12, 4), QPointF(4, 12));
    },
    // 10 hide dictionary, 11 show dictionary
    [](QPainter& p) { Chevrons(p, 3); },
    [](QPainter& p) { Chevrons(p, 2); },
    // 12 new entry
    [](QPainter& p) {
      p.setPen(QPen(kGreen, 2.4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(8, 3), QPointF(8, 13));
      p.drawLine(QPointF(3, 8), QPointF(13, 8));
    },
    // 13 delete entry
    [](QPainter& p) {
      p.setPen(QPen(kRed, 2.4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(3, 8), QPointF(13, 8));
    },
    // 14 find
    [](QPainter& p) {
      p.setPen(QPen(kInk, 1.8));
      p.setBrush(QColor(220, 235, 255));
      p.drawEllipse(QRectF(2, 2, 8, 8));
      p.setPen(QPen(kInk, 2.6, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(9.5, 9.5), QPointF(13.5, 13.5));
    },
    // 15 proper names: a capital letter
    [](QPainter& p) {
      p.setPen(kInk);
      QFont f(QStringLiteral("DejaVu Serif"));
      f.setPixelSize(14);
      f.setBold(true);
      p.setFont(f);
      p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("Aa"));
    },
    // 16 save the dictionary
    [](QPainter& p) { Floppy(p); },
};

QPixmap Glyph(const Draw& draw) {
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined contents, so it is cleared before anything is drawn.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  draw(p);
  // Painting is ended before the image is converted, so the pixmap gets the finished picture.
  p.end();
  return QPixmap::fromImage(image);
}

// The disabled form: grey and faint.
QPixmap Disabled(const QPixmap& glyph) {
  // In the premultiplied format a colour channel may not exceed alpha, so the pixels are changed
  // in plain ARGB, where grey and alpha can be set independently.
  QImage image = glyph.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      QRgb c = line[x];
      // Greys are pushed into the upper half: black gives 128 and white 128 + 127 = 255. Alpha is
      // halved, so an opaque 255 becomes 127 and a transparent pixel stays at 0.
      int grey = 128 + qGray(c) / 2;
      line[x] = qRgba(grey, grey, grey, qAlpha(c) / 2);
    }
  }
  return QPixmap::fromImage(image);
}

}  // namespace

// Draws each glyph once and derives the disabled half from it, so the two cannot differ in shape.
// QPixmap needs the GUI application object, so the list must be created after that.
TImageList::TImageList() {
  for (const Draw& draw : kGlyphs) {
    QPixmap normal = Glyph(draw);
    QImage pair(32, 16, QImage::Format_ARGB32_Premultiplied);
    pair.fill(Qt::transparent);
    QPainter p(&pair);
    p.drawPixmap(0, 0, normal);
    p.drawPixmap(16, 0, Disabled(normal));
    p.end();
    images_.push_back(QPixmap::fromImage(pair));
  }
}

QPixmap TImageList::Image(int index) const {
  // The test precedes the cast because a negative index would turn into a huge unsigned one.
  if (index < 0 || index >= Count()) return QPixmap();
  return images_[static_cast<std::size_t>(index)];
}

QIcon TovikIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64}) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing below is laid out on a 16 x 16 grid and redrawn for each size instead of being
    // enlarged as a bitmap. At 48 the factor is 3, and the 0.8 pen becomes 2.4 pixels wide.
    p.scale(size / 16.0, size / 16.0);
    // a book
    p.setPen(QPen(kInk.darker(130), 0.8));
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(1, 2, 9, 12), 1, 1);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3, 3.5, 6, 9));
    // and its sound
    p.setPen(QPen(kGreen, 1.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(8, 5, 4, 6), -60 * 16, 120 * 16);
    p.drawArc(QRectF(8, 3, 7, 10), -60 * 16, 120 * 16);
    p.end();
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

QPixmap TovikLogo(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The icon is square, so the shorter side sets its size. In a 100 x 40 strip side is 40, and the
  // icon starts at x = (100 - 40) / 2 = 30, y = 0.
  int side = std::min(width, height);
  QPixmap icon = TovikIcon().pixmap(side, side);
  p.drawPixmap((width - side) / 2, (height - side) / 2, icon);
  p.end();
  return QPixmap::fromImage(image);
}

}  // namespace tovik
