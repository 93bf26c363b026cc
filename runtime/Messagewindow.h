#pragma once
// The hand-over from a link's worker thread to the thread that owns the link:
// the worker posts a message to a hidden window, and the window runs its
// handler (the link's WindowMethod) on the thread that created it.
//
// How hidden windows are made depends on the front end: the application
// installs one built on Qt's event loop; tests and tools without Qt use the
// plain message loop (Plainmessageloop.h), which is also the default.

#include <cstdint>
#include <functional>
#include <memory>

constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_COMPLETION = WM_USER + 1;  // 1025: a transaction has completed

struct TMessage {
  uint32_t Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
};

using TWndMethod = std::function<void(TMessage&)>;

class THiddenWindow {
 public:
  virtual ~THiddenWindow() = default;
  // Thread-safe. Queues the message for the owning thread; returns at once.
  // Once the window is destroyed, messages still queued are dropped.
  virtual bool PostMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;
};

using TAllocateHWnd = std::function<std::unique_ptr<THiddenWindow>(TWndMethod method)>;

// Creates a hidden window on the calling thread whose messages go to `method`.
std::unique_ptr<THiddenWindow> AllocateHWnd(TWndMethod method);
// Installs how hidden windows are made from now on (null restores the plain loop).
void SetAllocateHWnd(TAllocateHWnd factory);
