#pragma once
// Tells when a window becomes active. A window manager normally hands focus to
// a window that is shown, but a bare X server (a kiosk, a test rig) or the
// offscreen platform may never do so; a window must still act on being shown.
// So each show counts as one activation even if no focus arrives, and a real
// activation that follows it without a deactivation in between is the same
// activation, not a second one.

#include <QObject>
#include <functional>

class QWidget;

class ActivationWatcher : public QObject {
 public:
  ActivationWatcher(QWidget* window, std::function<void()> onActivate);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Activate();

  QWidget* FWindow;
  std::function<void()> FOnActivate;
  bool FActive = false;
  int FShowGeneration = 0;
};
