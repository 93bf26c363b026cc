#pragma once
// Whether a board already passed with this firmware (station --skip-passed):
// a board is known by its identification words VendorId, Model and SerialNo,
// the firmware by its digest, and a pass is a record whose outcome is
// "succeeded". The rule is read from the records' JSON, so the JSON-lines
// log and the database tables answer alike.

#include <QJsonObject>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>

#include "Unitrecord.h"

struct TBoardKey {
  uint16_t VendorId = 0;
  uint16_t Model = 0;
  uint16_t SerialNo = 0;
  QString FirmwareSha256;  // empty: the file could not be read, and no pass can be known
};

// The key of a board with these identification words, for this firmware.
TBoardKey BoardKeyOf(const std::array<uint16_t, 16>& identification, const TFirmwareFile& firmware);

// Whether `record` (a unit record's JSON) is a pass of the key's board with
// the key's firmware.
bool IsPassOf(const QJsonObject& record, const TBoardKey& key);

// What a look-up found: a pass (the start of its record), none, or that the
// log could not be read (the reason).
struct TPassLookup {
  std::optional<QString> PassStart;
  QString Error;
  bool Failed() const { return !Error.isEmpty(); }
};

// The passes of a JSON-lines log, read once as the station opens it and
// kept up to date with the records it writes (the file is the station's own).
class TPassedBoards {
 public:
  // Takes the record if it is a pass.
  void Add(const QJsonObject& record);
  TPassLookup Find(const TBoardKey& key) const;
  int Count() const { return static_cast<int>(FPasses.size()); }

 private:
  using TKey = std::tuple<uint16_t, uint16_t, uint16_t, QString>;
  std::map<TKey, QString> FPasses;  // -> the first pass's start
};

// Reads the passes of the JSON-lines log `path` (a missing file has none);
// false with the reason when it cannot be read back, a pipe say.
bool ReadPassedBoards(const QString& path, TPassedBoards* into, QString* error);
