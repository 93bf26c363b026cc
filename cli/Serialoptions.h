#pragma once
// --serial ADDRESS:BYTES[:le|be|ascii] with --serial-counter FILE
// (--serial-start N, --serial-step K) or --serial-list FILE: checked, the
// counter created when asked, and the source opened, before any board.

#include <optional>
#include <string>

#include "Options.h"

struct SerialOptions {
  std::optional<std::string> Placement;  // --serial
  std::optional<std::string> Counter;    // --serial-counter
  std::optional<std::string> List;       // --serial-list
  std::optional<std::string> Start;      // --serial-start
  std::optional<std::string> Step;       // --serial-step
  bool Any() const { return Placement || Counter || List || Start || Step; }
};

// Sets flash->Serial and flash->TakeSerial. 0 when ready (or no --serial);
// otherwise the exit status (2 a usage error, 3 a list used up) with the reason.
int PrepareSerialNumbering(const SerialOptions& options, FlashOptions* flash, std::string* error);
