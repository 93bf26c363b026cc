#include "Activationwatcher.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

ActivationWatcher::ActivationWatcher(QWidget* window, std::function<void()> onActivate)
    : QObject(window), FWindow(window), FOnActivate(std::move(onActivate)) {
  window->installEventFilter(this);
}

bool ActivationWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (watched != FWindow) return false;
  switch (event->type()) {
    case QEvent::Show: {
      const int generation = ++FShowGeneration;
      FWindow->activateWindow();
      // Runs after the show has been processed; does nothing when the platform
      // has activated the window meanwhile.
      QPointer<ActivationWatcher> self(this);
      QTimer::singleShot(0, this, [self, generation] {
        if (self && self->FShowGeneration == generation && !self->FActive && self->FWindow->isVisible())
          self->Activate();
      });
      break;
    }
    case QEvent::Hide:
      FActive = false;
      ++FShowGeneration;
      break;
    case QEvent::WindowActivate:
      if (!FActive) Activate();
      break;
    case QEvent::WindowDeactivate:
      // A modal message box over the window takes the activation; the window
      // becomes active again when the box closes, as it would on the desktop.
      FActive = false;
      break;
    default:
      break;
  }
  return false;
}

void ActivationWatcher::Activate() {
  FActive = true;
  // The handler may open a modal window; it runs from the event loop rather
  // than from inside the delivery of a platform event.
  QPointer<ActivationWatcher> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self && self->FWindow->isVisible()) self->FOnActivate();
  });
}
