#include "Windowframe.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void FixWindowSize(QWidget* window) {
  window->adjustSize();
  window->setFixedSize(window->size());
}

void CentreOnScreen(QWidget* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

void KeepOnScreen(QWidget* window) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  const QRect frame = window->frameGeometry();
  QPoint to = frame.topLeft();
  if (frame.right() > room.right()) to.setX(qMax(room.left(), room.right() - frame.width() + 1));
  if (frame.bottom() > room.bottom()) to.setY(qMax(room.top(), room.bottom() - frame.height() + 1));
  if (to != frame.topLeft()) window->move(to);
}

void UseDialogFrame(QWidget* dialog) {
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint);
}

void SetPixelSize(QWidget* widget, int pixels) {
  QFont font = widget->font();
  font.setPixelSize(pixels);
  widget->setFont(font);
}
