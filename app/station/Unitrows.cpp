#include "Unitrows.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <vector>

#include "Databaseschema.h"
#include "Unitdatabase.h"
#include "Unitrecord.h"

namespace UnitRows {
namespace {

QString Shown(const QString& target) { return LogTargetWithoutPassword(target); }

// How long a PostgreSQL statement may wait for the server, in ms.
constexpr int kStatementTimeoutMs = 30000;

// The columns besides the id, in the order of the insert.
struct TColumn {
  const char* Name;
  const char* Type;  // the same words suit SQLite and PostgreSQL
  // Added after the table's first shape: a table made before lacks it and
  // gets it when a station opens it (rows written before keep NULL there).
  // A table that lacks any other column is of another shape, and refused.
  bool AddedLater = false;
};
const TColumn kColumns[] = {
    {"station", "TEXT"},         {"start_time", "TEXT"},
    {"end_time", "TEXT"},        {"port", "TEXT"},
    {"adapter_serial", "TEXT"},  {"vendor_id", "INTEGER"},
    {"model", "INTEGER"},        {"serial_no", "INTEGER"},
    {"firmware_path", "TEXT"},   {"firmware_size", "BIGINT"},
    {"firmware_sha256", "TEXT"}, {"flash_write", "TEXT"},
    {"eeprom_write", "TEXT"},    {"flash_verify", "TEXT"},
    {"eeprom_verify", "TEXT"},   {"attempts", "BIGINT"},
    {"retries", "BIGINT"},       {"elapsed_seconds", "DOUBLE PRECISION"},
    {"outcome", "TEXT"},         {"exit_status", "INTEGER"},
    {"message", "TEXT"},         {"message_id", "TEXT"},
    {"serial_number", "BIGINT"}, {"serial_address", "BIGINT"},
    {"serial_source", "TEXT"},   {"package_version", "TEXT", true},
    {"package_signer", "TEXT", true}, {"record", "TEXT NOT NULL"},
};

QString CreateTableSql(bool postgres) {
  QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS units (id %1")
                    .arg(postgres ? QStringLiteral("BIGSERIAL PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY"));
  for (const TColumn& c : kColumns) sql += QStringLiteral(", %1 %2").arg(QLatin1String(c.Name), QLatin1String(c.Type));
  return sql + QLatin1Char(')');
}

// Whether the table is there already. A station's PostgreSQL role may be
// allowed to write into a table the database's owner made and not to create
// one: even CREATE TABLE IF NOT EXISTS needs that right, so it is asked first.
bool TableExists(QSqlQuery* q, bool postgres) {
  if (!postgres) return false;  // SQLite's IF NOT EXISTS needs no right of its own
  return q->exec(QStringLiteral("SELECT to_regclass('units') IS NOT NULL")) && q->next() && q->value(0).toBool();
}

// The names of the table's columns; false with the reason.
bool TableColumns(QSqlDatabase& db, bool postgres, QStringList* names, QString* error) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  const bool read = postgres ? q.exec(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                                     "table_name = 'units' AND table_schema = current_schema()"))
                             : q.exec(QStringLiteral("PRAGMA table_info(units)"));
  if (!read) {
    *error = q.lastError().text();
    return false;
  }
  names->clear();
  while (q.next()) *names << q.value(postgres ? 0 : 1).toString().toLower();
  return true;
}

// Adds the columns a table made by an older version lacks (AddedLater). PostgreSQL adds
// them under the lock the tables are made under (IF NOT EXISTS); SQLite's
// ADD COLUMN knows no IF NOT EXISTS, so a column another station added at
// the same moment counts as added.
bool AddMissingColumns(QSqlDatabase& db, bool postgres, QString* error) {
  QStringList have;
  if (!TableColumns(db, postgres, &have, error)) return false;
  // A table of another shape is left as it is: the probe row refuses it.
  for (const TColumn& c : kColumns)
    if (!c.AddedLater && !have.contains(QLatin1String(c.Name))) return true;
  QStringList statements;
  QStringList missing;
  for (const TColumn& c : kColumns) {
    if (!c.AddedLater || have.contains(QLatin1String(c.Name))) continue;
    missing << QLatin1String(c.Name);
    statements << QStringLiteral("ALTER TABLE units ADD COLUMN %1%2 %3")
                      .arg(postgres ? QStringLiteral("IF NOT EXISTS ") : QString(), QLatin1String(c.Name),
                           QLatin1String(c.Type));
  }
  if (statements.isEmpty()) return true;
  if (postgres) return MakeSharedTables(db, postgres, statements, error);
  QSqlQuery q(db);
  for (qsizetype i = 0; i < statements.size(); ++i) {
    if (q.exec(statements[i])) continue;
    const QString why = q.lastError().text();
    if (!TableColumns(db, postgres, &have, error)) return false;
    if (!have.contains(missing[i])) {
      *error = why;
      return false;
    }
  }
  return true;
}

QString InsertSql() {
  QStringList names, marks;
  for (const TColumn& c : kColumns) {
    names << QLatin1String(c.Name);
    marks << QStringLiteral("?");
  }
  return QStringLiteral("INSERT INTO units (%1) VALUES (%2)")
      .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

QString UpdateSql() {
  QStringList sets;
  for (const TColumn& c : kColumns) sets << QStringLiteral("%1 = ?").arg(QLatin1String(c.Name));
  return QStringLiteral("UPDATE units SET %1 WHERE id = ?").arg(sets.join(QLatin1Char(',')));
}

QVariant NullText() { return QVariant(QMetaType(QMetaType::QString)); }
QVariant NullInt() { return QVariant(QMetaType(QMetaType::LongLong)); }
QVariant Text(const QJsonValue& v) { return v.isString() ? QVariant(v.toString()) : NullText(); }
QVariant Integer(const QJsonValue& v) { return v.isDouble() ? QVariant(v.toInteger()) : NullInt(); }
QVariant Real(const QJsonValue& v) { return v.isDouble() ? QVariant(v.toDouble()) : QVariant(QMetaType(QMetaType::Double)); }

// The row's values in the order of kColumns: a begin has no end, results or
// outcome yet.
std::vector<QVariant> RowValues(const QString& station, const QJsonObject& r) {
  const QJsonObject id = r.value(QLatin1String("identification")).toObject();
  const QJsonObject firmware = r.value(QLatin1String("firmware")).toObject();
  const QJsonObject results = r.value(QLatin1String("results")).toObject();
  const QJsonObject serial = r.value(QLatin1String("serial")).toObject();
  std::vector<QVariant> values = {
      station,
      Text(r.value(QLatin1String("start"))),
      Text(r.value(QLatin1String("end"))),
      Text(r.value(QLatin1String("port"))),
      Text(r.value(QLatin1String("adapter_serial"))),
      Integer(id.value(QLatin1String("VendorId"))),
      Integer(id.value(QLatin1String("Model"))),
      Integer(id.value(QLatin1String("SerialNo"))),
      Text(firmware.value(QLatin1String("path"))),
      Integer(firmware.value(QLatin1String("size"))),
      Text(firmware.value(QLatin1String("sha256"))),
  };
  for (const char* step : kStepKeys) values.push_back(Text(results.value(QLatin1String(step))));
  for (const char* key : {"attempts", "retries"}) values.push_back(Integer(r.value(QLatin1String(key))));
  values.push_back(Real(r.value(QLatin1String("elapsed_seconds"))));
  values.push_back(Text(r.value(QLatin1String("outcome"))));
  values.push_back(Integer(r.value(QLatin1String("exit_status"))));
  values.push_back(Text(r.value(QLatin1String("message"))));
  values.push_back(Text(r.value(QLatin1String("message_id"))));
  values.push_back(Integer(serial.value(QLatin1String("number"))));
  values.push_back(Integer(serial.value(QLatin1String("address"))));
  values.push_back(Text(serial.value(QLatin1String("source"))));
  // A release package's version and signer; the firmware's digest is firmware_sha256 for a package too.
  const QJsonObject package = firmware.value(QLatin1String("package")).toObject();
  values.push_back(Text(package.value(QLatin1String("version"))));
  values.push_back(Text(package.value(QLatin1String("signer"))));
  values.push_back(QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact)));
  return values;
}

// Runs `sql` with its marks ('?') replaced by the values, as the driver
// quotes them. Not as a prepared statement: one that the server refuses
// (a lock that does not come, a missing right) would be freed inside the
// failed transaction, and the driver would complain on stderr.
bool Exec(QSqlQuery& q, const QString& sql, const std::vector<QVariant>& values, QString* error) {
  const QSqlDriver* driver = q.driver();
  const QStringList parts = sql.split(QLatin1Char('?'));
  QString text = parts.front();
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const QVariant& v = values.at(static_cast<size_t>(i - 1));
    QSqlField field(QStringLiteral("v"), v.metaType());
    field.setValue(v);
    text += driver->formatValue(field) + parts.at(i);
  }
  if (q.exec(text)) return true;
  *error = q.lastError().text();
  return false;
}

// The row of the record's board: the station, port and start name it, the
// record id in its JSON makes sure. 0 when there is none.
qint64 FindRow(QSqlDatabase& db, const QString& station, const QJsonObject& r, bool* failed, QString* error) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  *failed = !Exec(q,
                  QStringLiteral("SELECT id, record FROM units WHERE station = ? AND port = ? AND start_time = ?"),
                  {station, Text(r.value(QLatin1String("port"))), Text(r.value(QLatin1String("start")))}, error);
  if (*failed) return 0;
  const QString recordId = RecordIdOf(r);
  while (q.next())
    if (RecordIdOf(QJsonDocument::fromJson(q.value(1).toString().toUtf8()).object()) == recordId)
      return q.value(0).toLongLong();
  return 0;
}

}  // namespace

bool IsPostgresUrl(const QString& target) {
  return target.startsWith(QLatin1String("postgresql://")) || target.startsWith(QLatin1String("postgres://"));
}

bool Connect(const QString& name, const QString& target, bool* postgres, QString* error, const QString& what) {
  *postgres = IsPostgresUrl(target);
  const QString opening = what.isEmpty() ? QStringLiteral("the log %1").arg(Shown(target)) : what;
  const QString driver = *postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
  if (!QSqlDatabase::isDriverAvailable(driver)) {
    *error = QStringLiteral("cannot open %1: Qt's %2 driver is not installed (%3)")
                 .arg(opening, driver,
                      *postgres ? QStringLiteral("libqt6sql6-psql") : QStringLiteral("libqt6sql6-sqlite"));
    return false;
  }
  QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
  if (*postgres) {
    const QUrl url(target);
    if (const QString problem = PostgresUrlProblem(target); !problem.isEmpty()) {
      *error = QStringLiteral("cannot open %1: %2").arg(opening, problem);
      return false;
    }
    db.setHostName(url.host());
    if (url.port() > 0) db.setPort(url.port());
    db.setUserName(url.userName());
    db.setPassword(url.password());
    db.setDatabaseName(url.path().mid(1));
    // A server that does not answer is a log that cannot be written, soon:
    // a connection takes at most 10 s; a write the network does not take
    // fails after 10 s, a server host gone silent is found by the
    // keepalives, a statement that waits gives up after 30 s, and one that
    // waits for a lock another session holds (LOCK TABLE) after 2 s. (A
    // server process that is stopped on a host that still answers is not
    // found by any of these.) The server's notices ("already exists,
    // skipping") are not the station's to print.
    db.setConnectOptions(QStringLiteral("connect_timeout=10;tcp_user_timeout=10000;keepalives_idle=5;"
                                        "keepalives_interval=2;keepalives_count=3;"
                                        "options='-c statement_timeout=%1 -c lock_timeout=%2 -c client_min_messages=warning'")
                             .arg(kStatementTimeoutMs)
                             .arg(kLockWaitMs));
  } else {
    db.setDatabaseName(target);
    // Another writer's transaction is waited for this long, not failed at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kLockWaitMs));
  }
  if (!db.open()) {
    *error = QStringLiteral("cannot open %1: %2")
                 .arg(opening, DatabaseProblemText(
                                   QCoreApplication::translate("UnitLog", "connecting"), db.lastError().text(),
                                   *postgres ? QCoreApplication::translate(
                                                   "UnitLog",
                                                   "check that the server runs and is reached at that host and "
                                                   "port, that the database and the role exist, and the password "
                                                   "(~/.pgpass, PGPASSWORD)")
                                             : QCoreApplication::translate(
                                                   "UnitLog", "check that the file's folder exists and may be "
                                                              "written")));
    return false;
  }
  return true;
}

bool PrepareTable(QSqlDatabase& db, bool postgres, const QString& station, QString* error) {
  QSqlQuery q(db);
  if (!postgres) {
    // Readers never wait for the writer, and a committed row is on the disk.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next() ||
        q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
      *error = QCoreApplication::translate("UnitLog", "it cannot be put into WAL mode (%1)").arg(q.lastError().text());
      return false;
    }
    if (!q.exec(QStringLiteral("PRAGMA synchronous=FULL"))) {
      *error = q.lastError().text();
      return false;
    }
  }
  if (!TableExists(&q, postgres)) {
    QString why;
    if (!MakeSharedTables(db, postgres, {CreateTableSql(postgres)}, &why)) {
      *error = DatabaseProblemText(
          QCoreApplication::translate("UnitLog", "making its table units"), why,
          postgres ? QCoreApplication::translate("UnitLog",
                                                 "check that the role may create tables in the database, or have "
                                                 "the database's owner start the first station")
                   : QCoreApplication::translate("UnitLog", "check that the file's folder exists and may be written"));
      return false;
    }
  }
  if (QString why; !AddMissingColumns(db, postgres, &why)) {
    *error = DatabaseProblemText(
        QCoreApplication::translate("UnitLog", "adding the columns of a release package to its table units"), why,
        postgres ? QCoreApplication::translate("UnitLog",
                                               "check that the role may alter the table, or have the table's owner "
                                               "start the first station of this version")
                 : QCoreApplication::translate("UnitLog", "check that the file may be written"));
    return false;
  }
  // A board's row, written and updated as a board's are, then taken back:
  // a missing column, a constraint of another table's shape, a missing right
  // or a lock held by another writer shows here, before any board.
  auto refused = [&](const QString& why) {
    db.rollback();
    *error = QCoreApplication::translate("UnitLog", "its table units cannot take a board's record: %1").arg(why);
    return false;
  };
  if (!db.transaction()) return refused(db.lastError().text());
  QJsonObject probe;
  probe.insert(QStringLiteral("record_id"), NewRecordId());
  probe.insert(QStringLiteral("start"), QStringLiteral("check"));
  probe.insert(QStringLiteral("port"), QStringLiteral("check"));
  probe.insert(QStringLiteral("outcome"), QStringLiteral("check"));
  QString why;
  QSqlQuery w(db);
  if (!Exec(w, InsertSql(), RowValues(station, probe), &why)) return refused(why);
  bool failed = false;
  const qint64 row = FindRow(db, station, probe, &failed, &why);
  if (failed) return refused(why);
  std::vector<QVariant> values = RowValues(station, probe);
  values.push_back(row);
  if (!Exec(w, UpdateSql(), values, &why)) return refused(why);
  db.rollback();
  // A board's end finds its row by these; without the index (a role that
  // may not add one) it still does, only slower. Under the lock as the table
  // is: two stations adding it at once would race as they do for the table.
  QString ignored;
  MakeSharedTables(db, postgres, {QStringLiteral("CREATE INDEX IF NOT EXISTS units_start_time ON units (start_time)")},
                   &ignored);
  return true;
}

bool CommitRecord(QSqlDatabase& db, const QString& station, const QJsonObject& record, QString* error) {
  if (!db.isOpen()) {
    *error = QCoreApplication::translate("UnitLog", "it is not open");
    return false;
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
  QString why;
  bool failed = false;
  const qint64 row = RecordIdOf(record).isEmpty() ? 0 : FindRow(db, station, record, &failed, &why);
  if (failed) return fail(why);
  QSqlQuery q(db);
  if (row == 0) {
    if (!Exec(q, InsertSql(), RowValues(station, record), &why)) return fail(why);
  } else if (!IsRecordBegin(record)) {
    // A begin committed once stays as it is; an end completes its row.
    std::vector<QVariant> values = RowValues(station, record);
    values.push_back(row);
    if (!Exec(q, UpdateSql(), values, &why)) return fail(why);
  }
  if (!db.commit()) return fail(db.lastError().text());
  return true;
}

}  // namespace UnitRows
