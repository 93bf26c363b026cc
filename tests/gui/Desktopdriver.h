#pragma once
// Drives the windows on a real X display as the operator's hands would:
// clicks through xdotool, so they reach the windows by way of the X server
// (and the window manager, where there is one), and a window of another
// program to switch to. run-on-display.sh provides the display.

#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace quarnel_gui_test {

// "bare" or "openbox" when the tests run on a display of run-on-display.sh;
// empty elsewhere (the offscreen platform).
QString DisplayKind();

// Runs xdotool; false (with its output in `error`) when it fails.
bool XdoTool(const QStringList& arguments, QString* error = nullptr);

// A mouse click at `at` in `window`, through the X server. `count` clicks
// `delayMs` apart, as a double click is.
bool ClickAt(QWidget* window, QPoint at, int count = 1, int delayMs = 0);

// A window of another process, to take the focus away from ours.
class OtherProgram {
 public:
  OtherProgram();
  ~OtherProgram();
  bool Started() const { return FWindowId != 0; }
  // Gives it the focus the way the operator would: a click into it.
  bool Click();

 private:
  QProcess FProcess;
  unsigned long FWindowId = 0;
};

// The test executable's own stand-in for another program: called from main
// with the option below, it shows one window, prints its X window id and runs
// until it is ended.
constexpr const char* kOtherProgramOption = "--other-program";
int RunOtherProgram();

}  // namespace quarnel_gui_test
