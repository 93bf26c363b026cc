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
#include <map>

#include "Unitdatabasewriter.h"
#include "Unitrows.h"

#include "Runoutcome.h"

namespace {

using UnitRows::IsPostgresUrl;

QString Shown(const QString& target) { return LogTargetWithoutPassword(target); }

QString NextConnectionName() {
  static std::atomic<int> next{0};
  return QStringLiteral("quarnel-units-%1").arg(next++);
}

// Whether `b` says more of a board than `a`: an end completes a begin.
bool Completes(const QJsonObject& a, const QJsonObject& b) { return IsRecordBegin(a) && !IsRecordBegin(b); }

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
  FLeftInSpool.clear();
  FTarget = Shown(target);
  FStation = station;
  bool postgres = false;
  QString reason;
  bool ready = UnitRows::Connect(FConnection, target, &postgres, &reason);
  if (ready) {
    QSqlDatabase db = QSqlDatabase::database(FConnection, false);
    QString why;
    ready = UnitRows::PrepareTable(db, postgres, station, &why);
    if (!ready) reason = QCoreApplication::translate("UnitLog", "cannot open the log %1: %2").arg(FTarget, why);
  }
  if (ready) {
    auto writer = std::make_unique<TUnitDatabaseWriter>();
    ready = writer->Start(target, station, UnitSpoolPath(target), &reason);
    if (ready) FWriter = std::move(writer);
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
  if (FWriter) {
    FWriter->Stop();
    if (FWriter->Left() > 0)
      FLeftInSpool = QCoreApplication::translate("UnitLog",
                                                 "records wait in the spool %1: %2, as the log %3 did not take them "
                                                 "(%4); the next station on this log commits them")
                         .arg(FWriter->SpoolPath())
                         .arg(FWriter->Left())
                         .arg(FTarget, FWriter->LastError());
    FWriter.reset();
  }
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

bool TUnitDatabase::Begin(const TUnitRecord& r, QString* error) {
  if (!FOpen || !FWriter) {
    if (error) *error = QCoreApplication::translate("UnitLog", "cannot write the log %1: it is not open").arg(FTarget);
    return false;
  }
  return FWriter->Add(UnitBeginJson(r), error);
}

bool TUnitDatabase::Append(const TUnitRecord& r, QString* error) {
  if (!FOpen || !FWriter) {
    if (error) *error = QCoreApplication::translate("UnitLog", "cannot write the log %1: it is not open").arg(FTarget);
    return false;
  }
  return FWriter->Add(UnitRecordJson(r), error);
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
    QSqlQuery(db).exec(QStringLiteral("CREATE INDEX IF NOT EXISTS units_outcome ON units (outcome)"));
  }
  QSqlQuery q(db);
  q.setForwardOnly(true);
  // The columns narrow the rows to those that can name the board: its
  // SerialNo's (of any kind, which the rule needs), and the runs that found
  // another board in their board's place. The records' JSON decides, in the
  // order they were written, by the rule the JSON-lines log is read with.
  if (!q.prepare(QStringLiteral("SELECT id, record FROM units WHERE serial_no = ? UNION "
                                "SELECT id, record FROM units WHERE outcome = ? ORDER BY id")))
    return fail(q.lastError().text());
  q.addBindValue(static_cast<int>(key.SerialNo));
  q.addBindValue(OutcomeKey(TRunOutcome::BoardChanged));
  if (!q.exec()) return fail(q.lastError().text());
  TPassedBoards history;
  while (q.next()) history.Add(QJsonDocument::fromJson(q.value(1).toString().toUtf8()).object());
  // The records the writer has not committed yet are the station's latest.
  if (FWriter)
    for (const QJsonObject& record : FWriter->Waiting()) history.Add(record);
  return history.Find(key);
}

bool SummariseUnitDatabase(const QString& target, TUnitLogSummary* s, QString* error) {
  // An SQLite file that is not there is no log; opening it would make one.
  if (!IsPostgresUrl(target) && !QFileInfo::exists(target)) {
    if (error) *error = QStringLiteral("cannot read %1: no such file").arg(target);
    return false;
  }
  // What the spool holds is the latest word on its boards: committed or not.
  std::deque<TSpooledRecord> spooled;
  QString reason;
  if (!ReadUnitSpool(UnitSpoolPath(target), &spooled, &reason)) {
    if (error) *error = reason;
    return false;
  }
  std::map<QString, QJsonObject> latest;
  for (const TSpooledRecord& r : spooled) {
    QJsonObject& at = latest[RecordIdOf(r.Record)];
    if (at.isEmpty() || !Completes(r.Record, at)) at = r.Record;
  }
  const QString name = NextConnectionName();
  bool ok = false;
  {
    bool postgres = false;
    if (UnitRows::Connect(name, target, &postgres, &reason)) {
      QSqlDatabase db = QSqlDatabase::database(name, false);
      QSqlQuery q(db);
      q.setForwardOnly(true);
      if (q.exec(QStringLiteral("SELECT id, record FROM units ORDER BY id"))) {
        ResetUnitLogSummary(s);
        while (q.next()) {
          const QJsonObject record = QJsonDocument::fromJson(q.value(1).toString().toUtf8()).object();
          if (!IsUnitRecord(record)) {
            s->UnreadableLines.push_back(q.value(0).toInt());
            continue;
          }
          const auto in = latest.find(RecordIdOf(record));
          if (in == latest.end()) {
            CountUnitRecord(record, s);
          } else if (Completes(in->second, record)) {
            in->second = record;
          }
        }
        for (const auto& [id, record] : latest)
          if (IsUnitRecord(record)) CountUnitRecord(record, s);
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
