#include "Stationmemory.h"

#include <QSettings>

#include "Unitdatabase.h"

namespace {

struct StationSettingsFile : QSettings {
  StationSettingsFile()
      : QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("quarnel"), QStringLiteral("quarnel")) {
    beginGroup(QStringLiteral("station"));
  }
};

const QString kFile = QStringLiteral("firmware_file");
const QString kLog = QStringLiteral("log_file");
const QString kLoop = QStringLiteral("board_after_board");
const QString kSettle = QStringLiteral("settle_seconds");
const QString kErase = QStringLiteral("erase_first");
const QString kVerifyAll = QStringLiteral("verify_every_page");
const QString kSkipPassed = QStringLiteral("skip_passed");
const QString kRequireSigned = QStringLiteral("signed_releases_only");
const QString kStationName = QStringLiteral("station_name");
const QString kLogKind = QStringLiteral("log_kind");
const QString kSerialSource = QStringLiteral("serial_source");
const QString kSerialAddress = QStringLiteral("serial_address");
const QString kSerialBytes = QStringLiteral("serial_bytes");
const QString kSerialFormat = QStringLiteral("serial_format");
const QString kSerialCounter = QStringLiteral("serial_counter_file");
const QString kSerialStart = QStringLiteral("serial_start");
const QString kSerialStep = QStringLiteral("serial_step");
const QString kSerialList = QStringLiteral("serial_list_file");
const QString kSerialOverData = QStringLiteral("serial_over_data");

// A value edited by hand into a word the window does not know keeps the default.
template <typename T>
T Known(const std::optional<T>& value, T fallback) {
  return value ? *value : fallback;
}

}  // namespace

TStationChoices RecallStationChoices(const TStationChoices& given) {
  StationSettingsFile kept;
  TStationChoices c = given;
  c.HexFile = kept.value(kFile, c.HexFile).toString();
  c.LogFile = kept.value(kLog, c.LogFile).toString();
  c.Loop = kept.value(kLoop, c.Loop).toBool();
  bool ok = false;
  // A settle time edited by hand into something that is no time keeps the default.
  const double settle = kept.value(kSettle, c.SettleSeconds).toDouble(&ok);
  if (ok && settle >= 0 && settle <= 600) c.SettleSeconds = settle;
  c.EraseFirst = kept.value(kErase, c.EraseFirst).toBool();
  c.VerifyAll = kept.value(kVerifyAll, c.VerifyAll).toBool();
  c.SkipPassed = kept.value(kSkipPassed, c.SkipPassed).toBool();
  c.RequireSigned = kept.value(kRequireSigned, c.RequireSigned).toBool();
  c.StationName = kept.value(kStationName, c.StationName).toString();
  // Settings kept before the log had a kind: the name says which it is.
  c.LogKind = kept.contains(kLogKind) ? Known(LogKindFromKey(kept.value(kLogKind).toString()), LogKindOf(c.LogFile))
                                      : LogKindOf(c.LogFile);
  TStationSerialChoices& n = c.Serial;
  n.Source = Known(SerialSourceFromKey(kept.value(kSerialSource).toString()), n.Source);
  n.Address = kept.value(kSerialAddress, n.Address).toString();
  const int bytes = kept.value(kSerialBytes, n.Bytes).toInt(&ok);
  if (ok && bytes >= 1 && bytes <= 8) n.Bytes = bytes;
  n.Format = Known(SerialFormatFromKey(kept.value(kSerialFormat).toString()), n.Format);
  n.CounterFile = kept.value(kSerialCounter, n.CounterFile).toString();
  n.Start = kept.value(kSerialStart, n.Start).toString();
  n.Step = kept.value(kSerialStep, n.Step).toString();
  n.ListFile = kept.value(kSerialList, n.ListFile).toString();
  n.OverData = kept.value(kSerialOverData, n.OverData).toBool();
  return c;
}

void RememberStationChoices(const TStationChoices& c) {
  StationSettingsFile kept;
  kept.setValue(kFile, c.HexFile);
  // A password in a PostgreSQL URL is never written to the settings file.
  kept.setValue(kLog, LogTargetWithoutPassword(c.LogFile));
  kept.setValue(kLogKind, LogKindKey(c.LogKind));
  kept.setValue(kLoop, c.Loop);
  kept.setValue(kSettle, c.SettleSeconds);
  kept.setValue(kErase, c.EraseFirst);
  kept.setValue(kVerifyAll, c.VerifyAll);
  kept.setValue(kSkipPassed, c.SkipPassed);
  kept.setValue(kRequireSigned, c.RequireSigned);
  kept.setValue(kStationName, c.StationName);
  const TStationSerialChoices& n = c.Serial;
  kept.setValue(kSerialSource, SerialSourceKey(n.Source));
  kept.setValue(kSerialAddress, n.Address);
  kept.setValue(kSerialBytes, n.Bytes);
  kept.setValue(kSerialFormat, SerialFormatKey(n.Format));
  kept.setValue(kSerialCounter, n.CounterFile);
  kept.setValue(kSerialStart, n.Start);
  kept.setValue(kSerialStep, n.Step);
  kept.setValue(kSerialList, n.ListFile);
  kept.setValue(kSerialOverData, n.OverData);
}
