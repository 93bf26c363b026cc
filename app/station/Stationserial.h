#pragma once
// The station window's serial-number fields: where the number goes (address,
// bytes, format, and whether it may go over the file's own data) and where
// the numbers come from (none, a counter file with the start and step of a
// new one, a list file), put into the words of the command line's --serial
// options, so that one set of rules checks both.

#include <QString>
#include <optional>

#include "Serialnumbering.h"
#include "Serialstamp.h"

enum class TSerialSourceKind { None, Counter, List };

struct TStationSerialChoices {
  TSerialSourceKind Source = TSerialSourceKind::None;  // None: no number at all
  QString Address;                                     // decimal or 0x hex
  int Bytes = 4;
  TSerialFormat Format = TSerialFormat::LittleEndian;
  QString CounterFile;
  QString Start;  // of a new counter; empty: not given
  QString Step;   // of a new counter; empty: not given (1)
  QString ListFile;
  bool OverData = false;  // the number may go over the firmware file's own data

  bool operator==(const TStationSerialChoices&) const = default;
};

// --serial ADDRESS:BYTES:FORMAT with --serial-counter (and --serial-start,
// --serial-step when given) or --serial-list, and --serial-over-data when
// checked; nothing for no source. A file left empty is no source.
TSerialRequest SerialRequestOf(const TStationSerialChoices& choices);

// "le", "be", "ascii", as --serial spells them.
QString SerialFormatKey(TSerialFormat format);
std::optional<TSerialFormat> SerialFormatFromKey(const QString& key);

// "none", "counter", "list": the source's name in the kept settings.
QString SerialSourceKey(TSerialSourceKind source);
std::optional<TSerialSourceKind> SerialSourceFromKey(const QString& key);
