#pragma once
// A board's number as a front end was asked for it, as text: the command
// line's --serial ADDRESS:BYTES[:le|be|ascii] with --serial-counter FILE
// (--serial-start N, --serial-step K) or --serial-list FILE, and
// --serial-over-data, or the station window's fields put into the same
// words. Checked by one set of rules with one set of messages, the counter
// created when asked and the source opened, before any board; and a number
// that would be written over the firmware file's own data is refused then
// too, unless asked for.

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "Addressranges.h"
#include "Serialsource.h"
#include "Serialstamp.h"

class TFileContents;
struct TImageReader;

struct TSerialRequest {
  std::optional<std::string> Placement;  // ADDRESS:BYTES[:le|be|ascii]
  std::optional<std::string> Counter;    // the counter file
  std::optional<std::string> List;       // the list file
  std::optional<std::string> Start;      // the first number of a new counter
  std::optional<std::string> Step;       // the step of a new counter
  bool OverData = false;                 // the number may be written over the file's own data
  bool Any() const { return Placement || Counter || List || Start || Step || OverData; }
};

// Records a board's number in its log while the source still holds it
// (TSerialSource::Take's beforeSpent); false with the reason, and the number
// is not spent.
using TRecordNumber = std::function<bool(const TSerialNumber&, QString* reason)>;
// Takes a board's number; `record`, when set, is called before it is spent.
using TTakeSerial = std::function<std::optional<TSerialNumber>(QString* reason, const TRecordNumber& record)>;

// Where the numbers go and the source they are taken from, shared by every
// board (and adapter) of the run.
struct TPreparedSerial {
  std::optional<TSerialPlacement> Placement;
  TTakeSerial Take;
};

// 0 when ready (or nothing was asked: `prepared` left empty); otherwise the
// exit status (2 a usage error, 3 a list used up) with the reason, which
// names the options as the command line spells them.
int PrepareSerialNumbering(const TSerialRequest& request, TPreparedSerial* prepared, std::string* error);

// Where the number's bytes would be written over data the firmware file
// gives (read by `reader`, as the boards' steps read it), which the board
// would then not hold as the file has it: the first such part of the
// number's bytes. Nothing when there is none, or when the file cannot be
// read (the file's own check says so).
std::optional<TAddressRange> SerialOverFileData(const TSerialPlacement& placement, const TFileContents& contents,
                                                const TImageReader& reader);
// The command line's refusal of it; `shownFile` names the file as a message
// shows it.
std::string SerialOverDataText(const TSerialPlacement& placement, const TAddressRange& data,
                               const std::string& shownFile);
// The addresses [start, end) as messages give them: "0x0-0x3", "0xf".
std::string AddressSpanText(uint64_t start, uint64_t end);
