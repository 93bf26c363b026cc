#pragma once
// Hidden windows on Qt's event loop: a link's worker posts WM_COMPLETION, and
// the link's WindowMethod runs on the thread that created the window, inside
// that thread's event loop.

#include <exception>
#include <functional>

// Makes every link created from now on use Qt hidden windows. `onError`, if
// given, is told of an error that escaped a link's dispatch (the handlers
// catch their own; this is the last line of defence, never Qt's loop).
void InstallQtMessageWindows(std::function<void(std::exception_ptr)> onError = {});

// Back to the plain message loop of the link layer.
void UninstallQtMessageWindows();
