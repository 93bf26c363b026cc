#pragma once
// --serial ADDRESS:BYTES[:le|be|ascii] with --serial-counter FILE
// (--serial-start N, --serial-step K) or --serial-list FILE, and
// --serial-over-data, checked and opened by the rules the station window
// shares (Serialnumbering.h).

#include <QString>
#include <string>

#include "Options.h"
#include "Serialnumbering.h"

using SerialOptions = TSerialRequest;

// Sets flash->Serial, flash->TakeSerial and flash->SerialOverData. 0 when ready (or no --serial);
// otherwise the exit status (2 a usage error, 3 a list used up) with the reason.
int PrepareSerialNumbering(const SerialOptions& options, FlashOptions* flash, std::string* error);

// The usage error of a --serial number whose bytes would be written over the
// firmware file's own data without --serial-over-data; empty when there is
// none. `contents` is the file as its check before any port read it.
QString SerialOverDataError(const FlashOptions& flash, const TFileContents& contents, const TImageReader& reader,
                            const QString& hexFile);
