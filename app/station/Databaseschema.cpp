#include "Databaseschema.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The advisory lock's key: any 64-bit number no other program on the
// database uses for its own; "quarnel" in ASCII.
constexpr qint64 kSchemaLockKey = 0x717561726e656cLL;

}  // namespace

bool MakeSharedTables(QSqlDatabase& db, bool postgres, const QStringList& statements, QString* error) {
  QSqlQuery q(db);
  if (!postgres) {
    for (const QString& sql : statements)
      if (!q.exec(sql)) {
        *error = q.lastError().text();
        return false;
      }
    return true;
  }
  if (!db.transaction()) {
    *error = db.lastError().text();
    return false;
  }
  auto fail = [&](const QString& why) {
    db.rollback();
    *error = why;
    return false;
  };
  // Held until the commit: the next station's lock waits here, then finds
  // every table there.
  if (!q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kSchemaLockKey)))
    return fail(q.lastError().text());
  for (const QString& sql : statements)
    if (!q.exec(sql)) return fail(q.lastError().text());
  if (!db.commit()) return fail(db.lastError().text());
  return true;
}

QString DatabaseProblemText(const QString& doing, const QString& driverText, const QString& check) {
  QString text = QCoreApplication::translate("UnitLog", "%1 failed").arg(doing);
  // The server's first line says it; the rest (the statement quoted, the
  // driver's own "Unable to ...") is for a developer, and the check follows.
  const QString first = driverText.trimmed().section(QLatin1Char('\n'), 0, 0).simplified();
  if (!first.isEmpty()) text += QStringLiteral(" (%1)").arg(first);
  if (!check.isEmpty()) text += QStringLiteral("; ") + check;
  return text;
}
