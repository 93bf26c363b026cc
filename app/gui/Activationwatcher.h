#pragma once
// Tells when a window becomes active. A window manager normally hands focus to
// a window that is shown, but a bare X server (a kiosk, a test rig) or the
// offscreen platform may never do so; a window must still act on being shown.
// So each show counts as one activation even if no focus arrives, and a real
// activation that follows it without a deactivation in between is the same
// activation, not a second one.
//
// A message box of the window's own is part of the window: the focus it takes
// is no deactivation, and the focus the window gets back when the box closes
// is no activation. Window managers hand that focus back (openbox does, some
// tens of milliseconds later); a bare X server does not, so the watcher asks
// for it itself, and the window is active again either way. The operator's own
// return to the window, from another program, is a new activation.

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

class ActivationWatcher : public QObject {
 public:
  ActivationWatcher(QWidget* window, std::function<void()> onActivate);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Activate();
  // The message box that has just taken the activation from the window, if
  // it is one of the window's own.
  QWidget* OwnBoxTakingActivation() const;
  void BoxClosed();

  QWidget* FWindow;
  std::function<void()> FOnActivate;
  bool FActive = false;
  int FShowGeneration = 0;
  QPointer<QWidget> FOwnBox;  // the box open over the window, while it is
};
