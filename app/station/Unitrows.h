#pragma once
// The rows of a database log's `units` table, as the station's connection
// and its writer's both make them: the connection, the table (made when
// missing, and tried with a row that is rolled back, so that a table of
// another shape, one held locked or a database another writer holds is
// found before any board), and the commit of one record's JSON: a begin
// inserts the board's row, its end updates that row (or inserts it whole).
// Committing the same record again changes nothing, so that a spool may be
// committed twice.

#include <QJsonObject>
#include <QString>

class QSqlDatabase;

namespace UnitRows {

bool IsPostgresUrl(const QString& target);

// How long the connection waits for a lock another session holds, in ms:
// the check at the start and each commit give up then, and a commit is
// tried again later.
constexpr int kLockWaitMs = 2000;

// Opens the connection `name` to `target` (in the calling thread, which
// alone may use it); false with the reason, which begins "cannot open" and
// `what` ("the log URL" when empty).
bool Connect(const QString& name, const QString& target, bool* postgres, QString* error, const QString& what = {});

// Makes the table when it is missing (in WAL mode with full synchronous
// writes, for SQLite) and writes a row to it that is rolled back; false with
// the reason.
bool PrepareTable(QSqlDatabase& db, bool postgres, const QString& station, QString* error);

// Commits the record's JSON (a begin or an end) as the row of its board, in
// a transaction of its own; false with the reason (nothing of it is kept).
bool CommitRecord(QSqlDatabase& db, const QString& station, const QJsonObject& record, QString* error);

}  // namespace UnitRows
