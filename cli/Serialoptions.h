#pragma once
// --serial ADDRESS:BYTES[:le|be|ascii] with --serial-counter FILE
// (--serial-start N, --serial-step K) or --serial-list FILE, checked and
// opened by the rules the station window shares (Serialnumbering.h).

#include <string>

#include "Options.h"
#include "Serialnumbering.h"

using SerialOptions = TSerialRequest;

// Sets flash->Serial and flash->TakeSerial. 0 when ready (or no --serial);
// otherwise the exit status (2 a usage error, 3 a list used up) with the reason.
int PrepareSerialNumbering(const SerialOptions& options, FlashOptions* flash, std::string* error);
