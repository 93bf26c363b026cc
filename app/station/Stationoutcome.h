#pragma once
// How a board at a station ended: its run's outcome, or what the station saw
// before or instead of a run. A bay keeps it typed; the board's record gets
// its word ("succeeded", "mismatch", ...) and its exit class when it is
// written.

#include <QString>
#include <optional>
#include <variant>

#include "Exitstatus.h"
#include "Formstate.h"
#include "Operatormessages.h"

enum class TStationEnd {
  Mismatch,         // the board does not match the profile
  NotInBootloader,  // the board answers, but its bootloader does not run within the connect time
  Refused,          // refused at acceptance, before any run
  Lost,             // the board stopped answering before its run
  Error,            // an error the logic displayed
  Interrupted,      // the station was stopped during the run
  TimedOut,         // the front end's time limit ended the run
  AlreadyWritten,   // it passed with this firmware before, by the log (--skip-passed): left alone
};

using TBoardOutcome = std::variant<TRunEnd, TStationEnd>;

// The word of the board's record: the run's key, or the station's own.
QString BoardOutcomeKey(const TBoardOutcome& outcome);

// The exit class of the board's record: a run's end decides alone, as on
// the command line (StatusOfEnd). For an end of the station's own, `message`
// is the window's message that ended the board, where one did: its class
// comes first.
ExitStatus BoardExitStatus(const TBoardOutcome& outcome, std::optional<TMessageId> message = std::nullopt);
