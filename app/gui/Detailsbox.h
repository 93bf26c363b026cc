#pragma once
// A message box with "Show Details...": what the tool saw is shown in a
// monospaced font, every line of it whole (up to a screenful, then it
// scrolls), and once unfolded the operator can widen and heighten the box,
// the details growing with it. Qt's own box keeps a fixed size and a details
// area of 100 pixels that cuts a line in two.

#include <QMessageBox>

class QTextEdit;

class DetailsBox : public QMessageBox {
  Q_OBJECT

 public:
  DetailsBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons, QWidget* parent);

  void SetDetails(const QString& details);
  // The details area, once SetDetails made it.
  QTextEdit* DetailsArea() const;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // After Qt has fixed the box's size: the box may grow from there.
  void LetGrow();

  QSize FGrownTo;  // the size the operator gave the unfolded box
};

// The size a text area needs to show `text` in its font with every line
// whole: as wide as the longest line, up to `mostWidth` (then it scrolls
// sideways, and its scroll bar takes a line's room of its own), and as tall
// as its lines, up to 16 (then it scrolls down).
QSize AreaSizeForLines(const class QAbstractScrollArea* area, const QString& text, int documentMargin, int mostWidth);
// Three quarters of the width of the screen `widget` is on.
int MostDetailsWidth(const QWidget* widget);
