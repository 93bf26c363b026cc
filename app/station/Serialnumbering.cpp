#include "Serialnumbering.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <tuple>

#include "Databaseserials.h"
#include "Exitstatus.h"
#include "Filecheck.h"
#include "Filecontents.h"

int PrepareSerialNumbering(const TSerialRequest& o, TPreparedSerial* prepared, std::string* error) {
  const int usage = ToInt(ExitStatus::Usage);
  if (!o.Any()) return 0;
  if (!o.Placement) {
    *error =
        "--serial-counter, --serial-list, --serial-start, --serial-step and --serial-over-data need --serial "
        "ADDRESS:BYTES";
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
  const std::string& given = o.Counter ? *o.Counter : *o.List;
  const bool inDatabase = TDatabaseSerialSource::Names(given);
  auto source = std::make_shared<TSerialSource>();
  auto shared = std::make_shared<TDatabaseSerialSource>();
  bool exhausted = false;
  bool opened = false;
  if (inDatabase)
    opened = o.Counter ? shared->OpenCounter(given, start, step, &reason) : shared->OpenList(given, &reason, &exhausted);
  else
    opened = o.Counter ? source->OpenCounter(given, start, step, &reason) : source->OpenList(given, &reason, &exhausted);
  uint64_t largest = 0;
  if (!opened || !(inDatabase ? shared->Peek(&reason, &exhausted, &largest)
                              : source->Peek(&reason, &exhausted, &largest))) {
    // A list used up stops before any board, as it would at the board that
    // found it so; a database that cannot be used, as a log that cannot.
    *error = reason;
    if (exhausted) return ToInt(ExitStatus::Refused);
    return inDatabase && shared->DatabaseFault() ? ToInt(ExitStatus::ReportUnwritable) : usage;
  }
  if (!SerialFits(largest, placement)) return doesNotFit(largest, inDatabase ? shared->Path() : source->Path());
  prepared->Placement = placement;
  // The one source in use is kept for the boards.
  if (inDatabase)
    source.reset();
  else
    shared.reset();
  prepared->Take = [source, shared](QString* why, const TRecordNumber& record) -> std::optional<TSerialNumber> {
    std::string text;
    TSerialSource::TBeforeSpent beforeSpent;
    if (record)
      beforeSpent = [&record](const TSerialNumber& n, std::string* error) {
        QString reason;
        if (record(n, &reason)) return true;
        *error = reason.toStdString();
        return false;
      };
    std::optional<TSerialNumber> n =
        source ? source->Take(&text, nullptr, beforeSpent) : shared->Take(&text, nullptr, beforeSpent);
    if (!n && why) *why = QString::fromStdString(text);
    return n;
  };
  return 0;
}

std::string AddressSpanText(uint64_t start, uint64_t end) {
  char text[48];
  if (end - start == 1)
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(start));
  else
    std::snprintf(text, sizeof text, "0x%llx-0x%llx", static_cast<unsigned long long>(start),
                  static_cast<unsigned long long>(end - 1));
  return text;
}

std::optional<TAddressRange> SerialOverFileData(const TSerialPlacement& p, const TFileContents& contents,
                                                const TImageReader& reader) {
  // With no window, everything the file gives is data no window takes: the
  // check's "unwritten" ranges are then the file's data, whole.
  const TFileCheck check = CheckImageContents(contents, reader, {});
  if (!check.Opened || check.Result != 0) return std::nullopt;
  const uint64_t from = p.Address, to = from + static_cast<uint64_t>(p.Bytes);
  for (const TAddressRange& r : check.Unwritten)
    if (r.End > from && r.Start < to) return TAddressRange{std::max(r.Start, from), std::min(r.End, to)};
  return std::nullopt;
}

std::string SerialOverDataText(const TSerialPlacement& p, const TAddressRange& data, const std::string& shownFile) {
  return "--serial: the number's " + std::to_string(p.Bytes) + (p.Bytes == 1 ? " byte at " : " bytes at ") +
         AddressSpanText(p.Address, uint64_t{p.Address} + static_cast<uint64_t>(p.Bytes)) +
         " would be written over the firmware file's own data (" + shownFile + " has data at " +
         AddressSpanText(data.Start, data.End) +
         "); put the number where the file leaves the memory blank, or give --serial-over-data to write it there";
}
