#pragma once
// The record of one board a station started: when, where, which board, which
// file, how each step ended and why the run ended. One such record is a line
// of the unit log and an entry of the station's JSON report. A board whose
// run gets as far as its first page has its record begun in the log before
// that page (its begin: who, where, which board and number) and completed at
// its end, both lines keyed by the record's id, so that a station killed in
// between leaves a record of what was under way.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "Serialstamp.h"

// The release a package carried: its version and the fingerprint of the key that signed it.
struct TReleaseRecord {
  QString Version;
  QString Signer;  // SHA-256 of the signer's public key, lower-case hex
};

struct TFirmwareFile {
  QString Path;  // absolute; the package's, for firmware from a release package
  qint64 Size = -1;
  QString Sha256;  // lower-case hex, of the firmware itself; empty when the file could not be read
  std::optional<TReleaseRecord> Package;  // none for a plain firmware file
};

// The firmware file's size and digest, read once for every record of a station.
TFirmwareFile DescribeFirmwareFile(const QString& path);

// The number a board was given (--serial): spent once taken, passed or not.
struct TSerialRecord {
  uint64_t Number = 0;
  uint32_t Address = 0;
  int Bytes = 0;
  QString Format;  // "le", "be" or "ascii"
  QString Source;  // "counter PATH" or "list PATH line N"
};

// The record of `number` taken from `source` for `placement`.
TSerialRecord MakeSerialRecord(uint64_t number, const TSerialPlacement& placement, const std::string& source);

// The outcome of a board that had already passed with this firmware, found
// in the log (station --skip-passed): left as it was, neither a pass of a new
// board nor a failure.
inline const QString kAlreadyWrittenOutcome = QStringLiteral("already_written");

struct TUnitRecord {
  QString RecordId;  // joins the record's begin and its end in the log
  QDateTime Start;   // UTC
  QDateTime End;
  QString Station;  // the station that wrote it (--station-name; the host name)
  QString Port;
  QString AdapterSerial;  // USB serial number of the adapter, empty where it has none
  bool HaveIdentification = false;
  std::array<uint16_t, 16> Identification{};  // the identification block of the board the search found
  // The run found another board when it read the identification again
  // (board_changed): that board's words.
  std::optional<std::array<uint16_t, 16>> ChangedIdentification;
  std::array<QString, 7> Texts;               // identification objects 0-6
  int BootloaderVersion = -1;                 // -1 when it was not read
  TFirmwareFile Firmware;
  std::array<QString, 4> Results{"---", "---", "---", "---"};  // flash/EEPROM write, flash/EEPROM verify
  std::array<int, 4> PagesSent{};
  std::optional<TSerialRecord> Serial;  // none without --serial, or before a number was taken
  uint32_t Attempts = 0;                // every attempt of every request of the run
  uint32_t Retries = 0;                 // attempts beyond the first
  double ElapsedSeconds = 0;
  QString Outcome;        // "succeeded", "step_failed", "mismatch", "device_lost", ... (see Stationoutcome.h)
  int ExitStatus = 0;     // the class of the outcome in the command line's exit status table
  QString Message;        // the operator message that ended the run; empty on success
  QString MessageId;      // its identifier, where it has one
  QString WrittenBefore;  // already written: the start of the pass the log holds

  bool Passed() const { return ExitStatus == 0; }
  bool AlreadyWritten() const { return Outcome == kAlreadyWrittenOutcome; }
};

// A new record id: unique across stations and sessions.
QString NewRecordId();

QJsonObject UnitRecordJson(const TUnitRecord& record);
// The sixteen words by their names ("VendorId": ...), as every report writes them.
QJsonObject IdentificationJson(const std::array<uint16_t, 16>& words);
QJsonObject SerialRecordJson(const TSerialRecord& serial);
// One line of the unit log: compact JSON and a newline.
QByteArray UnitLogLine(const TUnitRecord& record);

// The record as it is begun before the board's first page: its id, "event":
// "begin", the start, port and adapter, the identification, texts and
// bootloader version, the firmware and the number; no outcome yet.
QJsonObject UnitBeginJson(const TUnitRecord& record);
QByteArray UnitBeginLine(const TUnitRecord& record);
// Whether a record's JSON is a begin, which its end completes.
bool IsRecordBegin(const QJsonObject& record);
// The record id a record's JSON (begin or end) carries; empty in records
// written before records were begun.
QString RecordIdOf(const QJsonObject& record);
// The outcome of a record begun and never ended (the station was killed, or
// its machine lost power, during the board).
inline const QString kInterruptedOutcome = QStringLiteral("interrupted");

// ISO 8601 in UTC with milliseconds, e.g. 2026-12-24T10:15:00.250Z.
QString IsoUtc(const QDateTime& time);

// Keys of the four steps ("flash_write" ...) and of the sixteen
// identification words ("VendorId" ...), as every report names them.
extern const std::array<const char*, 4> kStepKeys;
extern const std::array<const char*, 16> kIdentificationKeys;
