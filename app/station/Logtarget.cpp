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

QString CheckLogTarget(const QString& target) {
  if (target.isEmpty()) return QString();
  const QString shown = LogTargetWithoutPassword(target);
  if (LogKindOf(target) == TLogKind::Postgres) {
    const QString problem = PostgresUrlProblem(target);
    return problem.isEmpty() ? QString() : QCoreApplication::translate("Station", "The log %1: %2").arg(shown, problem);
  }
  // A URL of any other scheme would be taken for a file of that strange name.
  if (IsUrl(target))
    return QCoreApplication::translate("Station", "%1 is a URL, but only a postgresql:// URL names a database")
        .arg(shown);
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
