#include "Unitdatabasewriter.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <atomic>
#include <chrono>
#include <optional>

#include "Pathtext.h"
#include "Unitdatabase.h"
#include "Unitrows.h"

namespace {

// After a commit the database did not take, the next try comes this much later.
constexpr auto kRetryInterval = std::chrono::milliseconds(1000);
// A stopping station gives the database this long for the records left.
constexpr auto kFlushOnStop = std::chrono::milliseconds(5000);
constexpr auto kRetryWhileStopping = std::chrono::milliseconds(200);

QString NextWriterConnection() {
  static std::atomic<int> next{0};
  return QStringLiteral("quarnel-units-writer-%1").arg(next++);
}

void Disconnect(const QString& name) {
  if (!QSqlDatabase::contains(name)) return;
  {
    QSqlDatabase db = QSqlDatabase::database(name, false);
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
}

QByteArray SpoolLine(const TSpooledRecord& r) {
  QJsonObject o;
  o.insert(QStringLiteral("station"), r.Station);
  o.insert(QStringLiteral("record"), r.Record);
  return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

}  // namespace

QString UnitSpoolPath(const QString& target) {
  if (!UnitRows::IsPostgresUrl(target)) return target + QStringLiteral(".spool");
  QString name = LogTargetWithoutPassword(target);
  for (QChar& c : name)
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-') &&
        c != QLatin1Char('@'))
      c = QLatin1Char('_');
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  if (state.isEmpty()) state = QDir::homePath() + QStringLiteral("/.local/state");
  return state + QStringLiteral("/quarnel/") + name + QStringLiteral(".spool");
}

bool ReadUnitSpool(const QString& path, std::deque<TSpooledRecord>* into, QString* error) {
  if (!QFileInfo::exists(path)) return true;
  return ReadUnitLogLines(
      path,
      [into](const QByteArray& line, int, bool overlong) {
        if (overlong) return;
        // A line cut off by a power cut holds no record.
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        const QJsonObject record = o.value(QStringLiteral("record")).toObject();
        if (!record.isEmpty()) into->push_back({o.value(QStringLiteral("station")).toString(), record});
      },
      error);
}

TUnitDatabaseWriter::~TUnitDatabaseWriter() { Stop(); }

bool TUnitDatabaseWriter::Start(const QString& target, const QString& station, const QString& spoolPath,
                                QString* error) {
  FStation = station;
  if (const QString folder = QFileInfo(spoolPath).absolutePath(); !QDir().mkpath(folder)) {
    *error = QCoreApplication::translate("UnitLog", "cannot make the folder %1 for the spool of the log %2")
                 .arg(folder, LogTargetWithoutPassword(target));
    return false;
  }
  if (!FSpool.Open(spoolPath, error)) return false;
  if (!FSpool.LockExclusive()) {
    *error = QCoreApplication::translate("UnitLog", "the spool %1 of the log %2 is in use by another station")
                 .arg(spoolPath, LogTargetWithoutPassword(target));
    FSpool.Close();
    return false;
  }
  // What an earlier station could not commit goes first.
  if (!ReadUnitSpool(spoolPath, &FQueue, error)) {
    FSpool.Close();
    return false;
  }
  FStopping = false;
  FThread = std::thread([this, target] { Run(target); });
  return true;
}

bool TUnitDatabaseWriter::Add(const QJsonObject& record, QString* error) {
  TSpooledRecord entry{FStation, record};
  std::lock_guard<std::mutex> lock(FMutex);
  if (!FSpool.AppendLine(SpoolLine(entry), error)) return false;
  FQueue.push_back(std::move(entry));
  FWake.notify_one();
  return true;
}

std::vector<QJsonObject> TUnitDatabaseWriter::Waiting() const {
  std::lock_guard<std::mutex> lock(FMutex);
  std::vector<QJsonObject> records;
  for (const TSpooledRecord& r : FQueue) records.push_back(r.Record);
  return records;
}

void TUnitDatabaseWriter::Stop() {
  if (!FThread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FStopping = true;
  }
  FWake.notify_one();
  FThread.join();
  FLeft = static_cast<int>(FQueue.size());
  // An empty spool is no file beside the log; one with records stays for the next start.
  if (FLeft == 0) ::unlink(PathBytes(FSpool.Path()).c_str());
  FSpool.Close();
}

void TUnitDatabaseWriter::Run(QString target) {
  const QString name = NextWriterConnection();
  bool connected = false;
  std::optional<std::chrono::steady_clock::time_point> giveUpAt;
  for (;;) {
    TSpooledRecord next;
    {
      std::unique_lock<std::mutex> lock(FMutex);
      FWake.wait(lock, [this] { return FStopping || !FQueue.empty(); });
      if (FQueue.empty()) break;
      if (FStopping) {
        const auto now = std::chrono::steady_clock::now();
        if (!giveUpAt) giveUpAt = now + kFlushOnStop;
        if (now >= *giveUpAt) break;
      }
      next = FQueue.front();
    }
    QString error;
    bool committed = false;
    if (!connected) {
      bool postgres = false;
      connected = UnitRows::Connect(name, target, &postgres, &error);
      if (!connected) Disconnect(name);
    }
    if (connected) {
      QSqlDatabase db = QSqlDatabase::database(name, false);
      committed = UnitRows::CommitRecord(db, next.Station, next.Record, &error);
    }
    if (!committed && connected) {
      // A connection that failed once is made again for the next try.
      Disconnect(name);
      connected = false;
    }
    std::unique_lock<std::mutex> lock(FMutex);
    if (committed) {
      FQueue.pop_front();
      QString ignored;
      // Every record spooled is in the database now.
      if (FQueue.empty()) FSpool.Empty(&ignored);
      continue;
    }
    FLastError = error;
    if (FStopping)
      FWake.wait_for(lock, kRetryWhileStopping);
    else
      FWake.wait_for(lock, kRetryInterval, [this] { return FStopping; });
  }
  Disconnect(name);
}
