#include "Logtarget.h"

#include <QCoreApplication>

#include "Unitdatabase.h"

namespace {
bool IsUrl(const QString& target) { return target.contains(QLatin1String("://")); }
}  // namespace

TLogKind LogKindOf(const QString& target) {
  if (!TUnitDatabase::Names(target)) return TLogKind::JsonLines;
  return target.endsWith(QLatin1String(".sqlite")) || target.endsWith(QLatin1String(".db")) ? TLogKind::Sqlite
                                                                                            : TLogKind::Postgres;
}

QString CheckLogTarget(TLogKind kind, const QString& target) {
  if (target.isEmpty()) return QString();
  const QString shown = LogTargetWithoutPassword(target);
  if (kind == TLogKind::Postgres) {
    const QString problem = PostgresUrlProblem(target);
    return problem.isEmpty() ? QString() : QCoreApplication::translate("Station", "The log %1: %2").arg(shown, problem);
  }
  // A URL is never a file name: the station would take it for a database or a
  // file of that strange name.
  if (IsUrl(target) || LogKindOf(target) == TLogKind::Postgres)
    return QCoreApplication::translate("Station", "The log %1 is a URL: choose \"PostgreSQL URL\" as its kind")
        .arg(shown);
  const bool sqliteName = LogKindOf(target) == TLogKind::Sqlite;
  if (kind == TLogKind::JsonLines && sqliteName)
    return QCoreApplication::translate(
               "Station",
               "The log %1 ends in .sqlite or .db, which makes it an SQLite database: choose \"SQLite file\" as its "
               "kind, or another name")
        .arg(shown);
  if (kind == TLogKind::Sqlite && !sqliteName)
    return QCoreApplication::translate("Station", "The SQLite log %1 needs a name ending in .sqlite or .db").arg(shown);
  return QString();
}

QString LogKindKey(TLogKind kind) {
  switch (kind) {
    case TLogKind::JsonLines: return QStringLiteral("jsonl");
    case TLogKind::Sqlite: return QStringLiteral("sqlite");
    case TLogKind::Postgres: return QStringLiteral("postgresql");
  }
  return QString();
}

std::optional<TLogKind> LogKindFromKey(const QString& key) {
  for (TLogKind k : {TLogKind::JsonLines, TLogKind::Sqlite, TLogKind::Postgres})
    if (LogKindKey(k) == key) return k;
  return std::nullopt;
}
