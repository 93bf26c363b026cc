#include "Unitrecord.h"

#include <sys/stat.h>

#include <QFileInfo>
#include <QJsonDocument>
#include <QUuid>
#include <optional>

#include "Filefingerprint.h"
#include "Pathtext.h"
#include "Quotedtext.h"

const std::array<const char*, 4> kStepKeys = {"flash_write", "eeprom_write", "flash_verify", "eeprom_verify"};
const std::array<const char*, 16> kIdentificationKeys = {
    "VendorId",    "FactoryId",   "Type",        "Model", "Version",  "Revision",     "SerialNo", "PcbId",
    "PcbRevision", "PcbAssembly", "PcbSerialNo", "CpuId", "CpuSpeed", "BootRevision", "Date0",    "Date1"};

namespace {
// Keys of the identification texts, objects 0-6.
const std::array<const char*, 7> kTextKeys = {"vendor_name",  "product_code", "revision",   "url",
                                              "product_name", "model_name",   "application"};

const QString kRecordIdKey = QStringLiteral("record_id");
const QString kEventKey = QStringLiteral("event");
const QString kBeginEvent = QStringLiteral("begin");

// What a record's begin and its end both say: who, where, which board, file and number.
void InsertBoard(const TUnitRecord& r, QJsonObject* into) {
  QJsonObject& o = *into;
  if (!r.RecordId.isEmpty()) o.insert(kRecordIdKey, r.RecordId);
  o.insert(QStringLiteral("start"), IsoUtc(r.Start));
  o.insert(QStringLiteral("station"), r.Station);
  o.insert(QStringLiteral("port"), r.Port);
  o.insert(QStringLiteral("adapter_serial"), r.AdapterSerial);
  o.insert(QStringLiteral("identification"),
           r.HaveIdentification ? QJsonValue(IdentificationJson(r.Identification)) : QJsonValue::Null);
  QJsonObject texts;
  for (size_t i = 0; i < kTextKeys.size(); ++i) texts.insert(QLatin1String(kTextKeys[i]), r.Texts[i]);
  o.insert(QStringLiteral("texts"), texts);
  o.insert(QStringLiteral("bootloader_version"),
           r.BootloaderVersion >= 0 ? QJsonValue(r.BootloaderVersion) : QJsonValue::Null);
  QJsonObject firmware;
  firmware.insert(QStringLiteral("path"), r.Firmware.Path);
  firmware.insert(QStringLiteral("size"), r.Firmware.Size >= 0 ? QJsonValue(r.Firmware.Size) : QJsonValue::Null);
  firmware.insert(QStringLiteral("sha256"),
                  r.Firmware.Sha256.isEmpty() ? QJsonValue::Null : QJsonValue(r.Firmware.Sha256));
  firmware.insert(QStringLiteral("package"),
                  r.Firmware.Package ? QJsonValue(QJsonObject{{QStringLiteral("version"), r.Firmware.Package->Version},
                                                              {QStringLiteral("signer"), r.Firmware.Package->Signer}})
                                     : QJsonValue::Null);
  o.insert(QStringLiteral("firmware"), firmware);
  o.insert(QStringLiteral("serial"), r.Serial ? QJsonValue(SerialRecordJson(*r.Serial)) : QJsonValue::Null);
}
}  // namespace

QString NewRecordId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

TFirmwareFile DescribeFirmwareFile(const QString& path) {
  TFirmwareFile f;
  f.Path = QFileInfo(path).absoluteFilePath();
  // The digest a write run takes of its file, so that a unit's record names
  // the same content the run checked.
  const std::optional<QByteArray> digest = FileFingerprint(f.Path);
  struct stat st {};
  if (!digest || ::stat(PathBytes(f.Path).c_str(), &st) != 0) return f;
  f.Size = static_cast<qint64>(st.st_size);
  f.Sha256 = QString::fromLatin1(digest->toHex());
  return f;
}

QString IsoUtc(const QDateTime& time) {
  if (!time.isValid()) return {};
  return time.toUTC().toString(Qt::ISODateWithMs);
}

QJsonObject UnitRecordJson(const TUnitRecord& r) {
  QJsonObject o;
  InsertBoard(r, &o);
  o.insert(QStringLiteral("end"), IsoUtc(r.End));
  QJsonObject results, pages;
  for (size_t i = 0; i < kStepKeys.size(); ++i) {
    results.insert(QLatin1String(kStepKeys[i]), r.Results[i]);
    pages.insert(QLatin1String(kStepKeys[i]), r.PagesSent[i]);
  }
  o.insert(QStringLiteral("results"), results);
  o.insert(QStringLiteral("pages_sent"), pages);
  o.insert(QStringLiteral("attempts"), static_cast<qint64>(r.Attempts));
  o.insert(QStringLiteral("retries"), static_cast<qint64>(r.Retries));
  o.insert(QStringLiteral("elapsed_seconds"), r.ElapsedSeconds);
  o.insert(QStringLiteral("outcome"), r.Outcome);
  o.insert(QStringLiteral("exit_status"), r.ExitStatus);
  o.insert(QStringLiteral("message"), r.Message.isEmpty() ? QJsonValue::Null : QJsonValue(r.Message));
  o.insert(QStringLiteral("message_id"), r.MessageId.isEmpty() ? QJsonValue::Null : QJsonValue(r.MessageId));
  o.insert(QStringLiteral("written_before"),
           r.WrittenBefore.isEmpty() ? QJsonValue::Null : QJsonValue(r.WrittenBefore));
  o.insert(QStringLiteral("changed_identification"),
           r.ChangedIdentification ? QJsonValue(IdentificationJson(*r.ChangedIdentification)) : QJsonValue::Null);
  // A path's bytes that are not UTF-8 are written quoted: the log stays valid JSON.
  return JsonTexts(o);
}

QJsonObject IdentificationJson(const std::array<uint16_t, 16>& words) {
  QJsonObject o;
  for (size_t i = 0; i < kIdentificationKeys.size(); ++i) o.insert(QLatin1String(kIdentificationKeys[i]), words[i]);
  return o;
}

TSerialRecord MakeSerialRecord(uint64_t number, const TSerialPlacement& placement, const std::string& source) {
  static const char* const kFormats[] = {"le", "be", "ascii"};
  return {number, placement.Address, placement.Bytes, QLatin1String(kFormats[static_cast<int>(placement.Format)]),
          QString::fromStdString(source)};
}

QJsonObject SerialRecordJson(const TSerialRecord& s) {
  QJsonObject serial;
  serial.insert(QStringLiteral("number"), static_cast<qint64>(s.Number));
  serial.insert(QStringLiteral("address"), static_cast<qint64>(s.Address));
  serial.insert(QStringLiteral("bytes"), s.Bytes);
  serial.insert(QStringLiteral("format"), s.Format);
  serial.insert(QStringLiteral("source"), s.Source);
  return serial;
}

QByteArray UnitLogLine(const TUnitRecord& record) {
  return QJsonDocument(UnitRecordJson(record)).toJson(QJsonDocument::Compact) + '\n';
}

QJsonObject UnitBeginJson(const TUnitRecord& record) {
  QJsonObject o;
  o.insert(kEventKey, kBeginEvent);
  InsertBoard(record, &o);
  return o;
}

QByteArray UnitBeginLine(const TUnitRecord& record) {
  return QJsonDocument(UnitBeginJson(record)).toJson(QJsonDocument::Compact) + '\n';
}

bool IsRecordBegin(const QJsonObject& record) { return record.value(kEventKey).toString() == kBeginEvent; }

QString RecordIdOf(const QJsonObject& record) { return record.value(kRecordIdKey).toString(); }
