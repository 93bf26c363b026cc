#pragma once
// A message loop without any GUI toolkit: hidden windows created on a thread
// queue their posted messages for that thread, and the thread runs them when
// it calls ProcessMessages or RunUntil. Used by tests, the simulator tools and
// any front end that does not install a window factory of its own.

#include <chrono>
#include <functional>
#include <memory>

#include "Messagewindow.h"

namespace PlainMessageLoop {

// A hidden window bound to the calling thread's queue.
std::unique_ptr<THiddenWindow> Allocate(TWndMethod method);

// Runs every message queued for the calling thread's windows, waiting up to
// `wait` for the first one. Returns how many were run.
int ProcessMessages(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

// Runs messages until `done()` is true or `timeout` has passed; returns done().
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

}  // namespace PlainMessageLoop
