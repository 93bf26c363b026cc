#pragma once
// How a station works, as its front end was asked: the file, board after
// board or one each, the settling time, the answer to the success question,
// and how outcomes and messages map onto the front end's exit classes.

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "Formstate.h"
#include "Imagereader.h"
#include "Operatormessages.h"
#include "Serialsource.h"
#include "Serialstamp.h"
#include "Unitrecord.h"

struct TStationSettings {
  QString HexFile;      // absolute
  TImageReader Reader;  // the reader every board's steps load the file with
  TFirmwareFile Firmware;
  bool Loop = false;
  double SettleSeconds = 2;
  bool RunApplication = false;        // the answer to "Write successful. Would you like to run application ?"
  double ConnectTimeoutSeconds = 30;  // a found board may stay "Connecting..." this long
  bool FastReplyEnd = false;
  bool EraseFirst = false;      // erase the whole flash before the flash write step
  bool VerifyAll = false;       // the verify steps send every page, blank ones too
  bool AllowUnwritten = false;  // write a file some of whose data no memory takes
  bool AnyDevice = false;       // start without a usable profile: every device matches
  // A number of its own for every board (--serial), and where the numbers
  // come from: the station's source, shared by its adapters.
  std::optional<TSerialPlacement> Serial;
  QString StationName;  // names the station in a database log's rows (--station-name; the host name)
  std::function<std::optional<TSerialNumber>(QString* reason)> TakeSerial;
  // The exit class of a run's outcome, and of a message that ends a board
  // before its run (nothing when the message ends nothing).
  std::function<int(TRunOutcome)> OutcomeStatus;
  std::function<std::optional<int>(TMessageId)> MessageStatus;
};

// Station outcomes beyond the run's own.
namespace StationOutcome {
inline const QString Mismatch = QStringLiteral("mismatch");  // the board does not match the profile
inline const QString NotInBootloader = QStringLiteral("bootloader_not_running");
inline const QString Refused = QStringLiteral("refused");          // refused at acceptance, before any run
inline const QString Lost = QStringLiteral("no_answer");           // the board stopped answering before its run
inline const QString Error = QStringLiteral("error");              // an error the logic displayed
inline const QString Interrupted = QStringLiteral("interrupted");  // the station was stopped during the run
inline const QString TimedOut = QStringLiteral("timed_out");       // the front end's time limit ended the run
}  // namespace StationOutcome

// Why a station ends the runs under way before they are done, as each of
// their records says it: the operator (Stop, a signal) by default.
struct TStationStop {
  QString Outcome = StationOutcome::Interrupted;
  TRunOutcome ExitClass = TRunOutcome::Disconnected;  // the outcome whose exit class the records take
  QString Message = QStringLiteral("the station was stopped");
};

// The stop of a station whose time limit has passed; `message` says which limit.
inline TStationStop TimeLimitStop(const QString& message) {
  return {StationOutcome::TimedOut, TRunOutcome::TimedOut, message};
}

// Sets the two mappings from the command line's exit status table.
void UseExitStatusTable(TStationSettings* settings);

// "succeeded", "step_failed", ... for the run's outcomes.
QString OutcomeKey(TRunOutcome outcome);

// Parses a settling time: a finite number of seconds from 0 to a week.
// Empty with `seconds` set when it is one; otherwise the one short reason
// ("'-1' is below 0 seconds"), the same for the window's and the command
// line's --settle.
std::string CheckSettleSeconds(const std::string& text, double* seconds);
