#include "Autoresetevent.h"

void TAutoResetEvent::Set() {
  {
    std::lock_guard lock(FMutex);
    FSignalled = true;
  }
  FCond.notify_one();
}

void TAutoResetEvent::Reset() {
  std::lock_guard lock(FMutex);
  FSignalled = false;
}

bool TAutoResetEvent::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(FMutex);
  if (!FCond.wait_for(lock, timeout, [this] { return FSignalled; })) return false;
  FSignalled = false;
  return true;
}
