#include "Databaseserials.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <atomic>
#include <limits>
#include <utility>

#include "Databaseschema.h"
#include "Unitdatabase.h"
#include "Unitrows.h"

namespace {

constexpr qint64 kLargestNumber = std::numeric_limits<qint64>::max();
// A take whose transaction failed (the connection lost, a lock not had in
// time) is tried again on a new connection this often before the station is
// told: a number is never given twice by a retry, at most one is left unused.
constexpr int kTakeAttempts = 3;
const char* const kDefaultName = "serial";

const QStringList& TableStatements() {
  static const QStringList statements = {
      QStringLiteral("CREATE TABLE IF NOT EXISTS serial_counters (name TEXT PRIMARY KEY, "
                     "next_number BIGINT NOT NULL CHECK (next_number >= 0), step BIGINT NOT NULL CHECK (step >= 1))"),
      QStringLiteral("CREATE TABLE IF NOT EXISTS serial_lists (list TEXT NOT NULL, position BIGINT NOT NULL, "
                     "number BIGINT NOT NULL, given_at TIMESTAMPTZ, PRIMARY KEY (list, number), "
                     "UNIQUE (list, position))"),
  };
  return statements;
}

std::string NextConnectionName() {
  static std::atomic<int> next{0};
  return "quarnel-serials-" + std::to_string(next++);
}

struct TTarget {
  QString Database;  // the URL without its #NAME
  QString Name;
  QString Shown;     // URL#NAME without the password
};

TTarget TargetOf(const std::string& url) {
  const QString given = QString::fromStdString(url);
  const qsizetype hash = given.lastIndexOf(QLatin1Char('#'));
  TTarget t;
  t.Database = hash < 0 ? given : given.left(hash);
  t.Name = hash < 0 || hash + 1 == given.size() ? QLatin1String(kDefaultName) : given.mid(hash + 1);
  t.Shown = LogTargetWithoutPassword(t.Database) + QLatin1Char('#') + t.Name;
  return t;
}

QString KindWord(TSerialSource::TKind kind) {
  return kind == TSerialSource::TKind::Counter ? QStringLiteral("the counter") : QStringLiteral("the list");
}

// Connects `connection` and makes the tables when missing; false with the reason.
bool ConnectAndPrepare(const QString& connection, const TTarget& t, TSerialSource::TKind kind, std::string* error) {
  bool postgres = false;
  QString why;
  const QString what = KindWord(kind) + QLatin1Char(' ') + t.Shown;
  if (!UnitRows::Connect(connection, t.Database, &postgres, &why, what)) {
    *error = why.toStdString();
    return false;
  }
  QSqlDatabase db = QSqlDatabase::database(connection, false);
  if (!MakeSharedTables(db, true, TableStatements(), &why)) {
    *error = QStringLiteral("cannot open %1: %2")
                 .arg(what, DatabaseProblemText(
                                QStringLiteral("making the tables serial_counters and serial_lists"), why,
                                QStringLiteral("check that the role may create tables in the database, or have the "
                                               "database's owner make them by a first start")))
                 .toStdString();
    return false;
  }
  return true;
}

void Disconnect(const std::string& connection) {
  const QString name = QString::fromStdString(connection);
  if (!QSqlDatabase::contains(name)) return;
  {
    QSqlDatabase db = QSqlDatabase::database(name, false);
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
}

bool Exec(QSqlQuery& q, const QString& sql, const QVariantList& values, QString* error) {
  if (!q.prepare(sql)) {
    *error = q.lastError().text();
    return false;
  }
  for (const QVariant& v : values) q.addBindValue(v);
  if (q.exec()) return true;
  *error = q.lastError().text();
  return false;
}

}  // namespace

TDatabaseSerialSource::TDatabaseSerialSource() : FConnection(NextConnectionName()) {}

TDatabaseSerialSource::~TDatabaseSerialSource() { Disconnect(FConnection); }

bool TDatabaseSerialSource::Names(const std::string& target) {
  return UnitRows::IsPostgresUrl(QString::fromStdString(target));
}

bool TDatabaseSerialSource::Open(const std::string& url, TSerialSource::TKind kind, std::string* error) {
  FKind = kind;
  FUrl = url;
  const TTarget t = TargetOf(url);
  FName = t.Name.toStdString();
  FShown = t.Shown.toStdString();
  Disconnect(FConnection);
  FDatabaseFault = !ConnectAndPrepare(QString::fromStdString(FConnection), t, kind, error);
  return !FDatabaseFault;
}

bool TDatabaseSerialSource::Reconnect(std::string* error) {
  Disconnect(FConnection);
  return ConnectAndPrepare(QString::fromStdString(FConnection), TargetOf(FUrl), FKind, error);
}

bool TDatabaseSerialSource::OpenCounter(const std::string& url, std::optional<uint64_t> start,
                                        std::optional<uint64_t> step, std::string* error) {
  if (step && *step == 0) {
    *error = "--serial-step must be at least 1";
    return false;
  }
  if (start && *start > static_cast<uint64_t>(kLargestNumber)) {
    *error = "--serial-start is larger than " + std::to_string(kLargestNumber);
    return false;
  }
  if (step && *step > static_cast<uint64_t>(kLargestNumber)) {
    *error = "--serial-step is larger than " + std::to_string(kLargestNumber);
    return false;
  }
  if (!Open(url, TSerialSource::TKind::Counter, error)) return false;
  QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(FConnection), false);
  QSqlQuery q(db);
  QString why;
  const QString name = QString::fromStdString(FName);
  // Made by the first station given a start; any other finds it and goes on from where it stands.
  if (start && !Exec(q,
                     QStringLiteral("INSERT INTO serial_counters (name, next_number, step) VALUES (?, ?, ?) "
                                    "ON CONFLICT (name) DO NOTHING"),
                     {name, static_cast<qint64>(*start), static_cast<qint64>(step.value_or(1))}, &why)) {
    *error = "cannot make the counter " + FShown + ": " + why.toStdString();
    FDatabaseFault = true;
    return false;
  }
  if (!Exec(q, QStringLiteral("SELECT step FROM serial_counters WHERE name = ?"), {name}, &why)) {
    *error = "cannot read the counter " + FShown + ": " + why.toStdString();
    FDatabaseFault = true;
    return false;
  }
  if (!q.next()) {
    *error = "the counter " + FShown + " does not exist (--serial-start N creates it)";
    return false;
  }
  const qint64 own = q.value(0).toLongLong();
  if (step && static_cast<qint64>(*step) != own) {
    *error = "the counter " + FShown + " counts in steps of " + std::to_string(own) + ", not " + std::to_string(*step);
    return false;
  }
  return true;
}

bool TDatabaseSerialSource::OpenList(const std::string& url, std::string* error, bool* exhausted) {
  if (!Open(url, TSerialSource::TKind::List, error)) return false;
  return Peek(error, exhausted).has_value();
}

std::optional<uint64_t> TDatabaseSerialSource::Peek(std::string* error, bool* exhausted, uint64_t* largestLeft) {
  if (exhausted) *exhausted = false;
  FDatabaseFault = false;
  QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(FConnection), false);
  QSqlQuery q(db);
  QString why;
  const QString name = QString::fromStdString(FName);
  const bool counter = FKind == TSerialSource::TKind::Counter;
  const QString sql =
      counter ? QStringLiteral("SELECT next_number, next_number, 1 FROM serial_counters WHERE name = ?")
              : QStringLiteral("SELECT (SELECT number FROM serial_lists WHERE list = ? AND given_at IS NULL "
                               "ORDER BY position LIMIT 1), max(number) FILTER (WHERE given_at IS NULL), count(*) "
                               "FROM serial_lists WHERE list = ?");
  if (!Exec(q, sql, counter ? QVariantList{name} : QVariantList{name, name}, &why)) {
    *error = "cannot read " + KindWord(FKind).toStdString() + " " + FShown + ": " + why.toStdString();
    FDatabaseFault = true;
    return std::nullopt;
  }
  if (!q.next() || q.value(2).toLongLong() == 0) {
    *error = counter ? "the counter " + FShown + " does not exist (--serial-start N creates it)"
                     : "the list " + FShown + " does not exist (quarnel-cli serials import FILE --serial-list " +
                           FShown + " loads it)";
    return std::nullopt;
  }
  if (q.value(0).isNull()) {
    if (exhausted) *exhausted = true;
    *error = "the list " + FShown + " is used up (" + std::to_string(q.value(2).toLongLong()) + " numbers)";
    return std::nullopt;
  }
  if (largestLeft) *largestLeft = static_cast<uint64_t>(q.value(1).toLongLong());
  return static_cast<uint64_t>(q.value(0).toLongLong());
}

std::optional<TSerialNumber> TDatabaseSerialSource::Take(std::string* error, bool* exhausted,
                                                         const TSerialSource::TBeforeSpent& afterSpent) {
  if (exhausted) *exhausted = false;
  const QString name = QString::fromStdString(FName);
  const bool counter = FKind == TSerialSource::TKind::Counter;
  std::optional<TSerialNumber> taken;
  QString why;
  bool reconnect = false;
  for (int attempt = 0; attempt < kTakeAttempts && !taken; ++attempt) {
    std::string connectError;
    if (std::exchange(reconnect, true) && !Reconnect(&connectError)) {
      why = QString::fromStdString(connectError);
      continue;
    }
    QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(FConnection), false);
    if (!db.isOpen() || !db.transaction()) {
      why = db.lastError().text();
      continue;
    }
    QSqlQuery q(db);
    // The row is locked until the commit: another station's take waits for
    // it (the counter) or passes on to the next free row (the list).
    const bool ran =
        counter ? Exec(q,
                       QStringLiteral("UPDATE serial_counters SET next_number = next_number + step WHERE name = ? "
                                      "AND next_number <= ? - step RETURNING next_number - step"),
                       {name, kLargestNumber}, &why)
                : Exec(q,
                       QStringLiteral("UPDATE serial_lists SET given_at = now() WHERE list = ? AND position = "
                                      "(SELECT position FROM serial_lists WHERE list = ? AND given_at IS NULL "
                                      "ORDER BY position LIMIT 1 FOR UPDATE SKIP LOCKED) RETURNING number, position"),
                       {name, name}, &why);
    if (!ran) {
      db.rollback();
      continue;
    }
    if (!q.next()) {
      db.rollback();
      // Nothing to move on: a list used up (or every free row locked by the
      // others at this moment, which the next try sees), a counter at its end.
      std::string peekError;
      bool none = false;
      if (!Peek(&peekError, &none) && none) {
        if (exhausted) *exhausted = true;
        *error = peekError;
        return std::nullopt;
      }
      if (counter) {
        if (exhausted) *exhausted = true;
        *error = peekError.empty() ? "the counter " + FShown + " has passed the largest number, " +
                                         std::to_string(kLargestNumber)
                                   : peekError;
        return std::nullopt;
      }
      // Only locked rows were free: the next try on the same connection.
      why = QString::fromStdString(peekError);
      reconnect = peekError.empty() ? false : true;
      continue;
    }
    const TSerialNumber n{static_cast<uint64_t>(q.value(0).toLongLong()),
                          counter ? "counter " + FShown
                                  : "list " + FShown + " position " + std::to_string(q.value(1).toLongLong())};
    q.finish();
    if (!db.commit()) {
      // Whether the server kept it is not known: the number is left, not given.
      why = db.lastError().text();
      continue;
    }
    taken = n;
  }
  if (!taken) {
    *error = "cannot take a number from " + KindWord(FKind).toStdString() + " " + FShown + ": " +
             DatabaseProblemText(QStringLiteral("its transaction"), why,
                                 QStringLiteral("check that the server runs and answers"))
                 .toStdString();
    return std::nullopt;
  }
  std::string recordError;
  if (afterSpent && !afterSpent(*taken, &recordError)) {
    *error = recordError + " (the number " + std::to_string(taken->Value) + " from " + FShown +
             " is spent: it is not given again)";
    return std::nullopt;
  }
  return taken;
}

std::optional<size_t> ImportSerialList(const std::string& url, const std::vector<TListValue>& values,
                                       std::string* error, bool* duplicates) {
  *duplicates = false;
  const TTarget t = TargetOf(url);
  const std::string connection = NextConnectionName();
  std::optional<size_t> loaded;
  [&] {
    if (!ConnectAndPrepare(QString::fromStdString(connection), t, TSerialSource::TKind::List, error)) return;
    QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(connection), false);
    QString why;
    auto fail = [&](const QString& text) {
      db.rollback();
      *error = "cannot load the list " + t.Shown.toStdString() + ": " + text.toStdString();
    };
    if (!db.transaction()) return fail(db.lastError().text());
    QSqlQuery q(db);
    // One loader at a time per list: the positions go on from the end.
    if (!Exec(q, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('quarnel serial list ' || ?))"), {t.Name},
              &why))
      return fail(why);
    QVariantList numbers;
    for (const TListValue& v : values) {
      if (v.Value > static_cast<uint64_t>(kLargestNumber))
        return fail(QStringLiteral("the number %1 of line %2 is larger than %3").arg(v.Value).arg(v.Line).arg(kLargestNumber));
      numbers << static_cast<qint64>(v.Value);
    }
    // The numbers of the file the list holds already, few of them named.
    QStringList marks;
    for (qsizetype i = 0; i < numbers.size(); ++i) marks << QStringLiteral("(?::bigint)");
    QStringList present;
    if (!numbers.isEmpty()) {
      QVariantList bind{t.Name};
      bind << numbers;
      if (!Exec(q,
                QStringLiteral("SELECT number FROM serial_lists WHERE list = ? AND number IN (SELECT n FROM (VALUES "
                               "%1) AS v(n)) ORDER BY number LIMIT 10")
                    .arg(marks.join(QLatin1Char(','))),
                bind, &why))
        return fail(why);
      while (q.next()) present << q.value(0).toString();
    }
    *duplicates = !present.isEmpty();
    if (*duplicates)
      return fail(QStringLiteral("it holds %1 already; nothing was loaded (load only the numbers that are new)")
                      .arg(present.join(QStringLiteral(", "))));
    if (!Exec(q, QStringLiteral("SELECT coalesce(max(position), 0) FROM serial_lists WHERE list = ?"), {t.Name}, &why) ||
        !q.next())
      return fail(why);
    qint64 position = q.value(0).toLongLong();
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO serial_lists (list, position, number) VALUES (?, ?, ?)")))
      return fail(insert.lastError().text());
    for (const QVariant& n : numbers) {
      insert.addBindValue(t.Name);
      insert.addBindValue(++position);
      insert.addBindValue(n);
      if (!insert.exec()) return fail(insert.lastError().text());
    }
    if (!db.commit()) return fail(db.lastError().text());
    loaded = values.size();
  }();
  Disconnect(connection);
  return loaded;
}
