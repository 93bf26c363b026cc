#pragma once
// The exit statuses of quarnel-cli and how the identifiers of the window's
// messages map onto them (a run's outcomes: Runoutcome.h); a station's unit log records
// each board's class by the same table, in the window as on the command
// line. Scripts on a production line branch on these numbers, so they are
// fixed: do not renumber.

#include <optional>

#include "Formstate.h"
#include "Operatormessages.h"

enum class ExitStatus : int {
  Ok = 0,                // every step that had data passed, at least one section written
  StepFailed = 1,        // a step reported "FALSE", or nothing was written (all "SKIP")
  Usage = 2,             // bad command line, or the HEX file cannot be used
  Refused = 3,           // no matching device, or device/bootloader refused before writing
  NoAnswer = 4,          // the device stopped answering or the line failed during the run
  DeviceException = 5,   // the device answered a request with a Modbus exception
  ReportUnwritable = 6,  // the run succeeded but its --json report could not be written
  PackageRefused = 7,    // a release package failed a check (container, manifest, signature, firmware): nothing written
};

constexpr int ToInt(ExitStatus s) { return static_cast<int>(s); }

// The status a message of the main window ends a session with when no run's
// end follows it (a refusal at acceptance, a device lost while connecting),
// or nothing when the message does not end one by itself (questions, notes,
// and messages the run's outcome follows at once). A run's own end decides
// its status alone (StatusOfEnd, Runoutcome.h).
std::optional<ExitStatus> StatusOfMessage(TMessageId id);

// The status a run ends with once its --json report has been written, or
// failed to be: only a successful run's status changes, since a failed run's
// own status says more than the lost report.
ExitStatus StatusAfterReport(ExitStatus run, bool reportWritten);

// The table printed under --help.
const char* ExitStatusTable();
