#include "Elidedlabel.h"

#include <QEvent>
#include <QResizeEvent>

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), FMode(mode) {}

void ElidedLabel::SetFullText(const QString& text) {
  FFullText = text;
  Elide();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // Another font (or scale) takes another width for the same text.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) Elide();
}

void ElidedLabel::Elide() {
  // The room the label draws its text in: inside its frame and margins.
  const int room = contentsRect().width() - 2 * margin() - qMax(indent(), 0);
  const QString shown = fontMetrics().elidedText(FFullText, FMode, qMax(room, 0));
  if (shown != text()) setText(shown);
}
