#pragma once
// States of the main window's connection and of its programming run.

#include <QString>

enum TConnectionState {
  csDisconnected,   // link closed, or device lost
  csConnecting,     // link open, device not yet accepted
  csConnected,      // device accepted, its bootloader running
  csAbortByUser,    // operator closed the link; lasts one status tick
  csUnknownDevice,  // identification rejected, link stays open
};

enum TProgramMode { pmIdle, pmWrite, pmVerify };

// How a programming run ended, for front ends that report it (the command
// line's exit status). The window itself only shows its messages.
enum class TRunOutcome {
  Succeeded,          // all four steps passed
  StepFailed,         // a step's result was not 0 ("FALSE"): "Write failed. Please try again."
  NothingWritten,     // no section received any byte from the file
  FileUnusable,       // the HEX file could not be opened or parsed
  PageRefused,        // a page could not be copied out of the image
  TransferFailed,     // "Data transfer error"
  CommandFailed,      // a page command or the result read failed
  DeviceLost,         // the device stopped answering ("Device not respond")
  BootloaderRefused,  // the bootloader check refused the run
  Disconnected,       // the connection was closed while the run was under way
};

// What a step's result label shows: "---" before the step, "SKIP" when the
// file holds nothing for its section, "OK" or "FALSE" from the device.
enum class TStepResult { NotRun, Skipped, Passed, Failed };
QString StepResultText(TStepResult result);

// The text the status bar shows for a state.
QString StatusText(TConnectionState state);
