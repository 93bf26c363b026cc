#include "Activationwatcher.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

ActivationWatcher::ActivationWatcher(QWidget* window, std::function<void()> onActivate)
    : QObject(window), FWindow(window), FOnActivate(std::move(onActivate)) {
  window->installEventFilter(this);
}

QWidget* ActivationWatcher::OwnBoxTakingActivation() const {
  // The box is active by the time the window hears of its deactivation.
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeWindow());
  if (!box || !box->parentWidget() || box->parentWidget()->window() != FWindow) return nullptr;
  return box;
}

bool ActivationWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FOwnBox && (event->type() == QEvent::Hide || event->type() == QEvent::Destroy)) {
    BoxClosed();
    return false;
  }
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
      if (QWidget* box = OwnBoxTakingActivation()) {
        // The window stays active behind its own box.
        if (FOwnBox && FOwnBox != box) FOwnBox->removeEventFilter(this);
        FOwnBox = box;
        box->installEventFilter(this);
        break;
      }
      FActive = false;
      break;
    default: break;
  }
  return false;
}

void ActivationWatcher::BoxClosed() {
  if (FOwnBox) FOwnBox->removeEventFilter(this);
  FOwnBox = nullptr;
  // Focus back to the window, as a window manager gives it; where one does,
  // this asks for what it does anyway. Run from the loop: the box is still
  // being hidden here.
  QPointer<ActivationWatcher> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self && self->FWindow->isVisible() && !self->FWindow->isActiveWindow()) self->FWindow->activateWindow();
  });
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
