#pragma once
// A board's number as a front end was asked for it, as text: the command
// line's --serial ADDRESS:BYTES[:le|be|ascii] with --serial-counter FILE
// (--serial-start N, --serial-step K) or --serial-list FILE, or the station
// window's fields put into the same words. Checked by one set of rules with
// one set of messages, the counter created when asked and the source opened,
// before any board.

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "Serialsource.h"
#include "Serialstamp.h"

struct TSerialRequest {
  std::optional<std::string> Placement;  // ADDRESS:BYTES[:le|be|ascii]
  std::optional<std::string> Counter;    // the counter file
  std::optional<std::string> List;       // the list file
  std::optional<std::string> Start;      // the first number of a new counter
  std::optional<std::string> Step;       // the step of a new counter
  bool Any() const { return Placement || Counter || List || Start || Step; }
};

// Where the numbers go and the source they are taken from, shared by every
// board (and adapter) of the run.
struct TPreparedSerial {
  std::optional<TSerialPlacement> Placement;
  std::function<std::optional<TSerialNumber>(QString* reason)> Take;
};

// 0 when ready (or nothing was asked: `prepared` left empty); otherwise the
// exit status (2 a usage error, 3 a list used up) with the reason, which
// names the options as the command line spells them.
int PrepareSerialNumbering(const TSerialRequest& request, TPreparedSerial* prepared, std::string* error);
