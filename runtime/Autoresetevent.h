#pragma once
// An event that lets one waiter through per Set and then closes again, with
// timed waits: how the worker is woken when a transaction is queued.

#include <chrono>
#include <condition_variable>
#include <mutex>

class TAutoResetEvent {
 public:
  void Set();
  void Reset();
  // True when the event was set (and is now reset), false on time-out.
  bool WaitFor(std::chrono::milliseconds timeout);

 private:
  std::mutex FMutex;
  std::condition_variable FCond;
  bool FSignalled = false;
};
