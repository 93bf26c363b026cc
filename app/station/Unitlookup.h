#pragma once
// Whether a board holds this firmware by the log (station --skip-passed): a
// board is known by its identification words VendorId, Model and SerialNo,
// the firmware by its digest, and only the board's latest record decides: a
// record whose outcome is "succeeded" for this firmware. Any later record of
// the board (another firmware, a failed run, a run that found another board
// in its place) has written it since. A SerialNo of 0 or 0xFFFF, or one the
// log holds for a board of another kind too (another VendorId or Model),
// singles no board out, and such a board is never taken as written. The rule
// is read from the records' JSON, so the JSON-lines log and the database
// tables answer alike.

#include <QJsonObject>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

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

// What a log's records say of its boards, taken in the order the log holds
// them: a JSON-lines log read once as the station opens it and kept up to
// date with the records it writes (the file is the station's own), or a
// database's rows of one SerialNo.
class TPassedBoards {
 public:
  // Takes what the record says of the boards it names: the board found, and
  // the one that answered in its place (changed_identification). A record of
  // a board left alone (already_written) wrote nothing.
  void Add(const QJsonObject& record);
  TPassLookup Find(const TBoardKey& key) const;
  // The boards whose latest record is a pass.
  int Count() const;

 private:
  using TBoard = std::tuple<uint16_t, uint16_t, uint16_t>;  // VendorId, Model, SerialNo
  struct TLatest {
    bool Passed = false;
    QString Sha256;  // of the pass
    QString Start;
  };
  std::map<TBoard, TLatest> FLatest;
  std::map<uint16_t, std::set<std::pair<uint16_t, uint16_t>>> FKinds;  // SerialNo -> (VendorId, Model) recorded
};

// Reads the passes of the JSON-lines log `path` (a missing file has none);
// false with the reason when it cannot be read back, a pipe say.
bool ReadPassedBoards(const QString& path, TPassedBoards* into, QString* error);
