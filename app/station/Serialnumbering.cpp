#include "Serialnumbering.h"

#include <unistd.h>

#include <memory>
#include <tuple>

#include "Exitstatus.h"

int PrepareSerialNumbering(const TSerialRequest& o, TPreparedSerial* prepared, std::string* error) {
  const int usage = ToInt(ExitStatus::Usage);
  if (!o.Any()) return 0;
  if (!o.Placement) {
    *error = "--serial-counter, --serial-list, --serial-start and --serial-step need --serial ADDRESS:BYTES";
    return usage;
  }
  TSerialPlacement placement;
  std::string reason;
  if (!ParseSerialPlacement(*o.Placement, &placement, &reason)) {
    *error = "--serial: " + reason;
    return usage;
  }
  if (o.Counter.has_value() == o.List.has_value()) {
    *error = "--serial needs one source of numbers: --serial-counter FILE or --serial-list FILE";
    return usage;
  }
  if ((o.Start || o.Step) && !o.Counter) {
    *error = "--serial-start and --serial-step apply only to --serial-counter";
    return usage;
  }
  std::optional<uint64_t> start, step;
  for (auto [text, value, name] : {std::tuple{&o.Start, &start, "--serial-start"}, {&o.Step, &step, "--serial-step"}}) {
    if (!*text) continue;
    uint64_t v = 0;
    if (!ParseSerialValue(**text, &v)) {
      *error = std::string(name) + ": \"" + **text + "\" is no number (decimal or 0x hex)";
      return usage;
    }
    *value = v;
  }
  auto doesNotFit = [&](uint64_t value, const std::string& from) {
    *error = "--serial: the number " + std::to_string(value) + " from " + from + " does not fit in " +
             std::to_string(placement.Bytes) + (placement.Format == TSerialFormat::Ascii ? " digits" : " bytes");
    return usage;
  };
  // A new counter that would start with a number too large is not made at all.
  if (o.Counter && start && !SerialFits(*start, placement) && ::access(o.Counter->c_str(), F_OK) != 0)
    return doesNotFit(*start, "--serial-start");
  auto source = std::make_shared<TSerialSource>();
  bool exhausted = false;
  const bool opened = o.Counter ? source->OpenCounter(*o.Counter, start, step, &reason)
                                : source->OpenList(*o.List, &reason, &exhausted);
  uint64_t largest = 0;
  if (!opened || !source->Peek(&reason, &exhausted, &largest)) {
    // A list used up stops before any board, as it would at the board that found it so.
    *error = reason;
    return exhausted ? ToInt(ExitStatus::Refused) : usage;
  }
  if (!SerialFits(largest, placement)) return doesNotFit(largest, source->Path());
  prepared->Placement = placement;
  prepared->Take = [source](QString* why) -> std::optional<TSerialNumber> {
    std::string text;
    std::optional<TSerialNumber> n = source->Take(&text);
    if (!n && why) *why = QString::fromStdString(text);
    return n;
  };
  return 0;
}
