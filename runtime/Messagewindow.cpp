#include "Messagewindow.h"

#include <mutex>

#include "Plainmessageloop.h"

namespace {

// How hidden windows are made is a property of the front end running in this
// process, set once at start-up; the lock only keeps a late change safe.
std::mutex gFactoryMutex;
TAllocateHWnd gFactory;

}  // namespace

std::unique_ptr<THiddenWindow> AllocateHWnd(TWndMethod method) {
  TAllocateHWnd factory;
  {
    std::lock_guard lock(gFactoryMutex);
    factory = gFactory;
  }
  if (factory) return factory(std::move(method));
  return PlainMessageLoop::Allocate(std::move(method));
}

void SetAllocateHWnd(TAllocateHWnd factory) {
  std::lock_guard lock(gFactoryMutex);
  gFactory = std::move(factory);
}
