#pragma once
// Calls run once the handler that asked for them has returned, in the order
// asked, on the owner's thread. A zero-interval timer runs them instead of
// posted events: the links' workers post their completions into the same Qt
// queue from their own threads, and this keeps the window thread's own
// hand-overs out of it.

#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>

class TDeferredCalls : public QObject {
 public:
  explicit TDeferredCalls(QObject* parent = nullptr) : QObject(parent) {
    FTimer.setSingleShot(true);
    FTimer.setInterval(0);
    connect(&FTimer, &QTimer::timeout, this, [this] { RunAll(); });
  }
  void Post(std::function<void()> call) {
    FCalls.push_back(std::move(call));
    if (!FTimer.isActive()) FTimer.start();
  }
  // Runs what is still pending now (before the owner goes).
  void RunPending() {
    FTimer.stop();
    RunAll();
  }
  void Clear() {
    FCalls.clear();
    FTimer.stop();
  }

 private:
  void RunAll() {
    // Calls posted while these run wait for the next turn of the loop.
    std::deque<std::function<void()>> calls;
    calls.swap(FCalls);
    for (auto& call : calls) call();
  }
  QTimer FTimer;
  std::deque<std::function<void()>> FCalls;
};
