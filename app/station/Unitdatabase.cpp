#include "Unitdatabase.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>
#include <atomic>

namespace {

bool IsPostgresUrl(const QString& target) {
  return target.startsWith(QLatin1String("postgresql://")) || target.startsWith(QLatin1String("postgres://"));
}

QString Shown(const QString& target) { return LogTargetWithoutPassword(target); }

// How long a PostgreSQL statement may wait for the server, in ms.
constexpr int kStatementTimeoutMs = 30000;

QString NextConnectionName() {
  static std::atomic<int> next{0};
  return QStringLiteral("quarnel-units-%1").arg(next++);
}

// The columns besides the id and the JSON, in the order of the insert.
struct TColumn {
  const char* Name;
  const char* Type;  // the same words suit SQLite and PostgreSQL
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
    {"serial_source", "TEXT"},   {"record", "TEXT NOT NULL"},
};

QString CreateTableSql(bool postgres) {
  QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS units (id %1")
                    .arg(postgres ? QStringLiteral("BIGSERIAL PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY"));
  for (const TColumn& c : kColumns) sql += QStringLiteral(", %1 %2").arg(QLatin1String(c.Name), QLatin1String(c.Type));
  return sql + QLatin1Char(')');
}

// Whether the table is there already. A station's PostgreSQL role may be
// allowed to insert into a table the database's owner made and not to create
// one: even CREATE TABLE IF NOT EXISTS needs that right, so it is asked first.
bool TableExists(QSqlQuery* q, bool postgres) {
  if (!postgres) return false;  // SQLite's IF NOT EXISTS needs no right of its own
  return q->exec(QStringLiteral("SELECT to_regclass('units') IS NOT NULL")) && q->next() && q->value(0).toBool();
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

QVariant Text(const QString& s) { return s.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s); }
QVariant NullInt() { return QVariant(QMetaType(QMetaType::LongLong)); }

// Opens the connection `name` to `target`; false with the reason.
bool Connect(const QString& name, const QString& target, bool* postgres, QString* error) {
  *postgres = IsPostgresUrl(target);
  const QString driver = *postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
  if (!QSqlDatabase::isDriverAvailable(driver)) {
    *error = QStringLiteral("cannot open the log %1: Qt's %2 driver is not installed (%3)")
                 .arg(Shown(target), driver,
                      *postgres ? QStringLiteral("libqt6sql6-psql") : QStringLiteral("libqt6sql6-sqlite"));
    return false;
  }
  QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
  if (*postgres) {
    const QUrl url(target);
    if (const QString problem = PostgresUrlProblem(target); !problem.isEmpty()) {
      *error = QStringLiteral("cannot open the log %1: %2").arg(Shown(target), problem);
      return false;
    }
    db.setHostName(url.host());
    if (url.port() > 0) db.setPort(url.port());
    db.setUserName(url.userName());
    db.setPassword(url.password());
    db.setDatabaseName(url.path().mid(1));
    // A server that does not answer is a log that cannot be written, soon:
    // the station waits for each commit, and while it waits nothing else of
    // it moves. A connection takes at most 10 s; a write the network does
    // not take fails after 10 s, a server host gone silent is found by the
    // keepalives, and a statement that waits (a lock held on the table)
    // gives up after 30 s. (A server process that is stopped on a host that
    // still answers is not found by any of these.)
    db.setConnectOptions(QStringLiteral("connect_timeout=10;tcp_user_timeout=10000;keepalives_idle=5;"
                                        "keepalives_interval=2;keepalives_count=3;"
                                        "options='-c statement_timeout=%1'")
                             .arg(kStatementTimeoutMs));
  } else {
    db.setDatabaseName(target);
  }
  if (!db.open()) {
    *error = QStringLiteral("cannot open the log %1: %2").arg(Shown(target), db.lastError().text());
    return false;
  }
  return true;
}

}  // namespace

QString LogTargetWithoutPassword(const QString& target) {
  // Any URL: one of another scheme is refused, and its refusal shows it.
  if (!target.contains(QLatin1String("://"))) return target;
  // On the text as typed, not as QUrl reads it: a password with an unencoded
  // '/', '#', '?' or '@' would end QUrl's user part early and leave its rest
  // in the host or the path. The user part runs to the last '@'.
  const qsizetype from = target.indexOf(QLatin1String("://")) + 3;
  const qsizetype at = target.lastIndexOf(QLatin1Char('@'));
  if (at < from) return target;
  const qsizetype colon = target.indexOf(QLatin1Char(':'), from);
  if (colon < 0 || colon > at) return target;
  return target.left(colon) + target.mid(at);
}

QString PostgresUrlProblem(const QString& target) {
  const QUrl url(target);
  if (!IsPostgresUrl(target) || !url.isValid() || url.path().size() < 2)
    return QCoreApplication::translate("UnitLog", "expected postgresql://user@host:port/dbname");
  return QString();
}

QString DefaultStationName() { return QHostInfo::localHostName(); }

bool TUnitDatabase::Names(const QString& target) {
  return IsPostgresUrl(target) || target.endsWith(QLatin1String(".sqlite")) || target.endsWith(QLatin1String(".db"));
}

TUnitDatabase::TUnitDatabase() : FConnection(NextConnectionName()) {}

TUnitDatabase::~TUnitDatabase() { Close(); }

bool TUnitDatabase::Open(const QString& target, const QString& station, QString* error) {
  Close();
  FTarget = Shown(target);
  FStation = station;
  bool postgres = false;
  QString reason;
  bool ready = Connect(FConnection, target, &postgres, &reason);
  if (ready) {
    // The query goes before the connection may be closed below.
    QSqlQuery q(QSqlDatabase::database(FConnection, false));
    if (!postgres) {
      // Readers never wait for the writer, and a committed row is on the disk.
      ready = q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && q.next() &&
              q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
      if (!ready)
        reason = QCoreApplication::translate("UnitLog", "cannot open the log %1: it cannot be put into WAL mode (%2)")
                     .arg(FTarget, q.lastError().text());
      if (ready && !q.exec(QStringLiteral("PRAGMA synchronous=FULL"))) {
        ready = false;
        reason =
            QCoreApplication::translate("UnitLog", "cannot open the log %1: %2").arg(FTarget, q.lastError().text());
      }
    }
    if (ready && !TableExists(&q, postgres) && !q.exec(CreateTableSql(postgres))) {
      ready = false;
      reason = QCoreApplication::translate("UnitLog", "cannot open the log %1: %2").arg(FTarget, q.lastError().text());
    }
  }
  if (!ready) {
    if (error) *error = reason;
    Close();
    return false;
  }
  FOpen = true;
  return true;
}

void TUnitDatabase::Close() {
  if (QSqlDatabase::contains(FConnection)) {
    {
      QSqlDatabase db = QSqlDatabase::database(FConnection, false);
      db.close();
    }
    QSqlDatabase::removeDatabase(FConnection);
  }
  FOpen = false;
  FIndexed = false;
}

bool TUnitDatabase::Append(const TUnitRecord& r, QString* error) {
  QSqlDatabase db = QSqlDatabase::database(FConnection, false);
  auto fail = [&](const QString& why) {
    if (error) *error = QCoreApplication::translate("UnitLog", "cannot write the log %1: %2").arg(FTarget, why);
    return false;
  };
  if (!FOpen || !db.isOpen()) return fail(QCoreApplication::translate("UnitLog", "it is not open"));
  if (!db.transaction()) return fail(db.lastError().text());
  QSqlQuery q(db);
  if (!q.prepare(InsertSql())) {
    const QString why = q.lastError().text();
    db.rollback();
    return fail(why);
  }
  const bool id = r.HaveIdentification;
  const QVariant values[] = {
      FStation,
      IsoUtc(r.Start),
      IsoUtc(r.End),
      r.Port,
      r.AdapterSerial,
      id ? QVariant(r.Identification[0]) : NullInt(),
      id ? QVariant(r.Identification[3]) : NullInt(),
      id ? QVariant(r.Identification[6]) : NullInt(),
      r.Firmware.Path,
      r.Firmware.Size >= 0 ? QVariant(r.Firmware.Size) : NullInt(),
      Text(r.Firmware.Sha256.isEmpty() ? QString() : r.Firmware.Sha256),
      r.Results[0],
      r.Results[1],
      r.Results[2],
      r.Results[3],
      static_cast<qint64>(r.Attempts),
      static_cast<qint64>(r.Retries),
      r.ElapsedSeconds,
      r.Outcome,
      r.ExitStatus,
      Text(r.Message.isEmpty() ? QString() : r.Message),
      Text(r.MessageId.isEmpty() ? QString() : r.MessageId),
      r.Serial ? QVariant(static_cast<qint64>(r.Serial->Number)) : NullInt(),
      r.Serial ? QVariant(static_cast<qint64>(r.Serial->Address)) : NullInt(),
      Text(r.Serial ? r.Serial->Source : QString()),
      QString::fromUtf8(QJsonDocument(UnitRecordJson(r)).toJson(QJsonDocument::Compact)),
  };
  for (const QVariant& v : values) q.addBindValue(v);
  if (!q.exec()) {
    const QString why = q.lastError().text();
    db.rollback();
    return fail(why);
  }
  if (!db.commit()) {
    const QString why = db.lastError().text();
    db.rollback();
    return fail(why);
  }
  return true;
}

TPassLookup TUnitDatabase::FindPass(const TBoardKey& key) {
  TPassLookup found;
  QSqlDatabase db = QSqlDatabase::database(FConnection, false);
  auto fail = [&](const QString& why) {
    found.Error =
        QCoreApplication::translate("UnitLog", "cannot look the board up in the log %1: %2").arg(FTarget, why);
    return found;
  };
  if (!FOpen || !db.isOpen()) return fail(QCoreApplication::translate("UnitLog", "it is not open"));
  if (key.FirmwareSha256.isEmpty()) return found;
  if (!FIndexed) {
    // A log of many boards is looked up once per board: by its SerialNo
    // first. Without the index the look-up still answers, only slower.
    FIndexed = true;
    QSqlQuery(db).exec(QStringLiteral("CREATE INDEX IF NOT EXISTS units_serial_no ON units (serial_no)"));
  }
  QSqlQuery q(db);
  q.setForwardOnly(true);
  // The columns narrow the rows; the record's JSON decides, by the rule the
  // JSON-lines log is read with.
  if (!q.prepare(QStringLiteral("SELECT record FROM units WHERE serial_no = ? AND vendor_id = ? AND model = ? AND "
                                "firmware_sha256 = ? AND outcome = 'succeeded' ORDER BY id")))
    return fail(q.lastError().text());
  q.addBindValue(static_cast<int>(key.SerialNo));
  q.addBindValue(static_cast<int>(key.VendorId));
  q.addBindValue(static_cast<int>(key.Model));
  q.addBindValue(key.FirmwareSha256);
  if (!q.exec()) return fail(q.lastError().text());
  while (q.next()) {
    const QJsonObject record = QJsonDocument::fromJson(q.value(0).toString().toUtf8()).object();
    if (IsPassOf(record, key)) {
      found.PassStart = record.value(QStringLiteral("start")).toString();
      break;
    }
  }
  return found;
}

bool SummariseUnitDatabase(const QString& target, TUnitLogSummary* s, QString* error) {
  const QString name = NextConnectionName();
  bool ok = false;
  {
    bool postgres = false;
    QString reason;
    // An SQLite file that is not there is no log; opening it would make one.
    if (!IsPostgresUrl(target) && !QFileInfo::exists(target)) {
      if (error) *error = QStringLiteral("cannot read %1: no such file").arg(target);
      return false;
    }
    if (Connect(name, target, &postgres, &reason)) {
      QSqlDatabase db = QSqlDatabase::database(name, false);
      QSqlQuery q(db);
      q.setForwardOnly(true);
      if (q.exec(QStringLiteral("SELECT id, record FROM units ORDER BY id"))) {
        *s = TUnitLogSummary();
        while (q.next()) CountUnitRecord(q.value(1).toString().toUtf8(), q.value(0).toInt(), s);
        ok = true;
      } else {
        reason = QStringLiteral("cannot read %1: %2").arg(Shown(target), q.lastError().text());
      }
      db.close();
    } else {
      reason.replace(QLatin1String("cannot open the log"), QLatin1String("cannot read"));
    }
    if (!ok && error) *error = reason;
  }
  QSqlDatabase::removeDatabase(name);
  return ok;
}
