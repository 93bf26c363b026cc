#include "Logo.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kInk(0x1f, 0x3a, 0x5f);       // dark slate blue
const QColor kLightInk(0xc9, 0xd8, 0xec);  // the same slate, for dark backgrounds
const QColor kAccent(0x2f, 0x80, 0xc0);    // the arrow, which reads on either
const QColor kPaper(0xf4, 0xf6, 0xf9);

// The mark's colours: its ink, and the face of the memory being written.
struct TMarkColours {
  QColor Ink = kInk;
  QColor Paper = kPaper;
};

TMarkColours ColoursFor(const QPalette& palette) {
  if (!IsDarkPalette(palette)) return {};
  return {kLightInk, palette.color(QPalette::Base)};
}

// Draws the mark into the square `box`.
void DrawMark(QPainter& p, const QRectF& box, const TMarkColours& colours = {}) {
  const QColor& kInk = colours.Ink;
  const QColor& kPaper = colours.Paper;
  const qreal u = box.width() / 16.0;  // the mark is laid out on a 16 x 16 grid
  const QRectF body(box.left() + 4 * u, box.top() + 5 * u, 8 * u, 8 * u);

  // Pins on the left and right of the chip body.
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  for (int i = 0; i < 3; ++i) {
    const qreal y = body.top() + (1.5 + 2.5 * i) * u;
    p.drawRect(QRectF(body.left() - 2 * u, y, 2 * u, u));
    p.drawRect(QRectF(body.right(), y, 2 * u, u));
  }
  p.drawRoundedRect(body, u, u);

  // A notch-free face with a lighter square: the memory being written.
  p.setBrush(kPaper);
  p.drawRect(body.adjusted(2 * u, 2.5 * u, -2 * u, -1.5 * u));

  // The arrow from above into the chip.
  QPainterPath arrow;
  const qreal cx = body.center().x();
  arrow.moveTo(cx - u, box.top());
  arrow.lineTo(cx + u, box.top());
  arrow.lineTo(cx + u, body.top() + 2 * u);
  arrow.lineTo(cx + 2.5 * u, body.top() + 2 * u);
  arrow.lineTo(cx, body.top() + 5 * u);
  arrow.lineTo(cx - 2.5 * u, body.top() + 2 * u);
  arrow.lineTo(cx - u, body.top() + 2 * u);
  arrow.closeSubpath();
  p.setBrush(kAccent);
  p.drawPath(arrow);
}

}  // namespace

bool IsDarkPalette(const QPalette& palette) {
  return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

QPixmap DrawLogo(QSize size, const QPalette& palette, qreal devicePixelRatio) {
  const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  // Drawn at the screen's pixels, laid out in the window's: sharp at any scale.
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  const bool dark = IsDarkPalette(palette);
  const TMarkColours colours = ColoursFor(palette);
  const QColor top = dark ? palette.color(QPalette::Window) : QColor(Qt::white);
  const QColor bottom = dark ? palette.color(QPalette::Base) : kPaper;
  pixmap.fill(top);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);

  QLinearGradient band(0, 0, 0, size.height());
  band.setColorAt(0, top);
  band.setColorAt(1, bottom);
  p.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), band);
  p.fillRect(QRectF(0, size.height() - 3, size.width(), 3), colours.Ink);

  const qreal side = size.height() * 0.7;
  const QRectF markBox(size.height() * 0.25, (size.height() - 3 - side) / 2, side, side);
  DrawMark(p, markBox, colours);

  const QString text = QStringLiteral("QUARNEL");
  const qreal left = markBox.right() + size.height() * 0.2;
  const qreal room = size.width() - left - size.height() * 0.15;
  QFont name(QStringLiteral("Arial"));
  name.setBold(true);
  name.setLetterSpacing(QFont::PercentageSpacing, 108);
  // Whatever font stands in for Arial, the name must fit beside the mark.
  for (int pixels = qRound(size.height() * 0.38); pixels > 6; --pixels) {
    name.setPixelSize(pixels);
    if (QFontMetricsF(name).horizontalAdvance(text) <= room) break;
  }
  p.setFont(name);
  p.setPen(colours.Ink);
  p.drawText(QRectF(left, 0, room, size.height() - 3), Qt::AlignLeft | Qt::AlignVCenter, text);
  return pixmap;
}

QIcon DrawWindowIcon() {
  QIcon icon;
  for (int side : {16, 32, 64}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    DrawMark(p, QRectF(0, 0, side, side));
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}
