#include "Stationmemory.h"

#include <QSettings>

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
  return c;
}

void RememberStationChoices(const TStationChoices& c) {
  StationSettingsFile kept;
  kept.setValue(kFile, c.HexFile);
  kept.setValue(kLog, c.LogFile);
  kept.setValue(kLoop, c.Loop);
  kept.setValue(kSettle, c.SettleSeconds);
  kept.setValue(kErase, c.EraseFirst);
  kept.setValue(kVerifyAll, c.VerifyAll);
}
