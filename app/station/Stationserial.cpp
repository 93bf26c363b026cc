#include "Stationserial.h"

#include <QFile>

namespace {
std::optional<std::string> Given(const QString& text, bool path = false) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  return path ? QFile::encodeName(t).toStdString() : t.toStdString();
}
}  // namespace

TSerialRequest SerialRequestOf(const TStationSerialChoices& c) {
  TSerialRequest r;
  if (c.Source == TSerialSourceKind::None) return r;
  r.Placement =
      QStringLiteral("%1:%2:%3").arg(c.Address.trimmed()).arg(c.Bytes).arg(SerialFormatKey(c.Format)).toStdString();
  r.OverData = c.OverData;
  if (c.Source == TSerialSourceKind::Counter) {
    r.Counter = Given(c.CounterFile, true);
    r.Start = Given(c.Start);
    r.Step = Given(c.Step);
  } else {
    r.List = Given(c.ListFile, true);
  }
  return r;
}

QString SerialFormatKey(TSerialFormat format) {
  switch (format) {
    case TSerialFormat::LittleEndian: return QStringLiteral("le");
    case TSerialFormat::BigEndian: return QStringLiteral("be");
    case TSerialFormat::Ascii: return QStringLiteral("ascii");
  }
  return QString();
}

std::optional<TSerialFormat> SerialFormatFromKey(const QString& key) {
  for (TSerialFormat f : {TSerialFormat::LittleEndian, TSerialFormat::BigEndian, TSerialFormat::Ascii})
    if (SerialFormatKey(f) == key) return f;
  return std::nullopt;
}

QString SerialSourceKey(TSerialSourceKind source) {
  switch (source) {
    case TSerialSourceKind::None: return QStringLiteral("none");
    case TSerialSourceKind::Counter: return QStringLiteral("counter");
    case TSerialSourceKind::List: return QStringLiteral("list");
  }
  return QString();
}

std::optional<TSerialSourceKind> SerialSourceFromKey(const QString& key) {
  for (TSerialSourceKind s : {TSerialSourceKind::None, TSerialSourceKind::Counter, TSerialSourceKind::List})
    if (SerialSourceKey(s) == key) return s;
  return std::nullopt;
}
