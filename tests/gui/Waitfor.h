#pragma once
// Runs Qt's event loop until a condition holds. The deadline is generous on
// purpose: the tests wait for events, never for a fixed time.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>

namespace quarnel_gui_test {

constexpr int kGenerousMs = 60000;

inline bool WaitFor(const std::function<bool()>& done, int deadlineMs = kGenerousMs) {
  QDeadlineTimer deadline(deadlineMs);
  while (!done()) {
    if (deadline.hasExpired()) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

}  // namespace quarnel_gui_test
