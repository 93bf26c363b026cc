#pragma once
// What each way a run can end means to the front ends that report it: its
// exit class, the word reports and logs name it by, and the reason the
// command line gives. One table (Runoutcome.cpp) says all three; the window
// itself only shows its messages.

#include <QString>

#include "Exitstatus.h"
#include "Formstate.h"

// Which run ended: some outcomes read differently in a verify run (nothing
// was written) or in a run that only erases (its command and its wait).
enum class TRunKind { Write, Verify, Erase };

// The status of a run that ended as `end` says: the one decision for every
// run, on the command line as in a station's log. A message shown on the way
// gives a status only to an end that is no run's (StatusOfMessage).
ExitStatus StatusOfEnd(const TRunEnd& end);

// "succeeded", "step_failed", ...: the outcome in reports and unit logs.
QString OutcomeKey(TRunOutcome outcome);

// Why a run of `kind` ended with `outcome`, in a few words; empty for a
// success.
QString OutcomeReason(TRunOutcome outcome, TRunKind kind);
