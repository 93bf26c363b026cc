#include "Detailsbox.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include "Windowframe.h"

namespace {

// Beyond this many lines the details scroll rather than fill the screen.
constexpr int kMostLinesShown = 16;

}  // namespace

QSize AreaSizeForLines(const QAbstractScrollArea* area, const QString& text, int documentMargin, int mostWidth) {
  const QFontMetrics metrics(area->font());
  const QStringList lines = text.split(QLatin1Char('\n'));
  int widest = 0;
  for (const QString& line : lines) widest = qMax(widest, metrics.horizontalAdvance(line));
  const int frame = 2 * area->frameWidth() + 2 * documentMargin;
  const int wanted = widest + frame + area->verticalScrollBar()->sizeHint().width();
  const int shown = qBound(1, static_cast<int>(lines.size()), kMostLinesShown);
  const int scrollBar = wanted > mostWidth ? area->horizontalScrollBar()->sizeHint().height() : 0;
  return {qMin(wanted, mostWidth), shown * metrics.lineSpacing() + frame + 2 + scrollBar};
}

int MostDetailsWidth(const QWidget* widget) {
  const QScreen* screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry().width() * 3 / 4 : 1000;
}

DetailsBox::DetailsBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons, QWidget* parent)
    : QMessageBox(icon, title, text, buttons, parent) {}

QTextEdit* DetailsBox::DetailsArea() const { return findChild<QTextEdit*>(); }

void DetailsBox::SetDetails(const QString& details) {
  setDetailedText(details);
  QTextEdit* area = DetailsArea();
  if (!area) return;
  // Columns of addresses and values line up; lines keep their breaks.
  area->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  area->setLineWrapMode(QTextEdit::NoWrap);
  const QSize needed = AreaSizeForLines(area, details, qRound(area->document()->documentMargin()),
                                        MostDetailsWidth(parentWidget() ? parentWidget() : this));
  area->setMinimumWidth(needed.width());
  area->setFixedHeight(needed.height());
  // Qt shows and hides the details and then fixes the box's size itself.
  if (area->parentWidget()) area->parentWidget()->installEventFilter(this);
}

bool DetailsBox::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
    QTimer::singleShot(0, this, [this] { LetGrow(); });
  return QMessageBox::eventFilter(watched, event);
}

bool DetailsBox::event(QEvent* event) {
  const bool unfolded = DetailsArea() && DetailsArea()->isVisible();
  const QSize before = size();
  const bool handled = QMessageBox::event(event);
  if (event->type() == QEvent::LayoutRequest) {
    // Qt has just fixed the box at the size it computes; the operator's
    // wider box survives a new layout of the same unfolded details.
    if (unfolded && FGrownTo.isValid()) FGrownTo = FGrownTo.expandedTo(before);
    LetGrow();
  } else if (event->type() == QEvent::Resize && DetailsArea() && DetailsArea()->isVisible()) {
    FGrownTo = size();
  }
  return handled;
}

void DetailsBox::LetGrow() {
  QTextEdit* area = DetailsArea();
  if (!area || !area->isVisible()) {
    FGrownTo = QSize();
    setSizeGripEnabled(false);
    return;
  }
  // Qt's box sizes itself by its text, not by the details under it.
  const QSize least = size().expandedTo(layout() ? layout()->totalMinimumSize() : QSize());
  area->setMinimumHeight(area->height());
  area->setMaximumHeight(QWIDGETSIZE_MAX);
  area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setMinimumSize(least);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  setSizeGripEnabled(true);
  resize(FGrownTo.isValid() ? FGrownTo.expandedTo(least) : least);
  // Unfolded, it grows right and down from where its folded self was centred.
  KeepOnScreen(this);
}
