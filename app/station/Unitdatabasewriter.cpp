#include "Unitdatabasewriter.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "Pathtext.h"
#include "Sqlsocket.h"
#include "Unitdatabase.h"
#include "Unitrows.h"

namespace {

// After a commit the database did not take, the next try comes this much later.
constexpr auto kRetryInterval = std::chrono::milliseconds(1000);
// A stopping station gives the database this long for the records left,
// and each commit a second of it: a server that answers takes a record in
// milliseconds. One that fails or does not answer ends the wait; what is
// left stays in the spool.
constexpr auto kFlushOnStop = std::chrono::milliseconds(5000);
constexpr auto kCommitOnStop = std::chrono::milliseconds(1000);
// A thread freed through its socket that is still not back (it is
// connecting) is left to end by itself after this.
constexpr auto kFreedWait = std::chrono::milliseconds(300);
constexpr auto kStopPoll = std::chrono::milliseconds(20);

QString NextWriterConnection() {
  static std::atomic<int> next{0};
  return QStringLiteral("quarnel-units-writer-%1").arg(next++);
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

using TClock = std::chrono::steady_clock;

struct TUnitDatabaseWriter::TShared {
  QString Station;
  int AnswerLimitMs = UnitRows::kAnswerLimitMs;
  TUnitLog Spool;
  std::mutex Mutex;
  std::condition_variable Wake;
  std::deque<TSpooledRecord> Queue;  // spooled, not yet committed, in order
  bool Stopping = false;
  bool Abandoned = false;  // the owner went without it: it touches nothing more
  bool Ended = false;
  QString LastError;
  std::optional<TClock::time_point> AttemptSince;  // a commit (or its connection) under way since
  TSqlSocketWatch Socket;

  void Run(const QString& target);
};

TUnitDatabaseWriter::TUnitDatabaseWriter() : FShared(std::make_shared<TShared>()) {}

TUnitDatabaseWriter::~TUnitDatabaseWriter() { Stop(); }

bool TUnitDatabaseWriter::Start(const QString& target, const QString& station, const QString& spoolPath,
                                QString* error, int answerLimitMs) {
  TShared& s = *FShared;
  s.Station = station;
  s.AnswerLimitMs = answerLimitMs;
  FSpoolPath = spoolPath;
  if (const QString folder = QFileInfo(spoolPath).absolutePath(); !QDir().mkpath(folder)) {
    *error = QCoreApplication::translate("UnitLog", "cannot make the folder %1 for the spool of the log %2")
                 .arg(folder, LogTargetWithoutPassword(target));
    return false;
  }
  if (!s.Spool.Open(spoolPath, error)) return false;
  if (!s.Spool.LockExclusive()) {
    *error = QCoreApplication::translate("UnitLog", "the spool %1 of the log %2 is in use by another station")
                 .arg(spoolPath, LogTargetWithoutPassword(target));
    s.Spool.Close();
    return false;
  }
  // What an earlier station could not commit goes first.
  if (!ReadUnitSpool(spoolPath, &s.Queue, error)) {
    s.Spool.Close();
    return false;
  }
  // The thread holds what it uses: it may outlive this object.
  std::thread([shared = FShared, target] { shared->Run(target); }).detach();
  FStarted = true;
  return true;
}

bool TUnitDatabaseWriter::Add(const QJsonObject& record, QString* error) {
  TSpooledRecord entry{FShared->Station, record};
  std::lock_guard<std::mutex> lock(FShared->Mutex);
  if (!FShared->Spool.AppendLine(SpoolLine(entry), error)) return false;
  FShared->Queue.push_back(std::move(entry));
  FShared->Wake.notify_all();
  return true;
}

std::vector<QJsonObject> TUnitDatabaseWriter::Waiting() const {
  std::lock_guard<std::mutex> lock(FShared->Mutex);
  std::vector<QJsonObject> records;
  for (const TSpooledRecord& r : FShared->Queue) records.push_back(r.Record);
  return records;
}

bool TUnitDatabaseWriter::Stalled() {
  std::unique_lock<std::mutex> lock(FShared->Mutex);
  if (!FShared->AttemptSince ||
      TClock::now() - *FShared->AttemptSince <= std::chrono::milliseconds(FShared->AnswerLimitMs))
    return false;
  lock.unlock();
  FShared->Socket.Interrupt();
  return true;
}

void TUnitDatabaseWriter::Stop() {
  if (!FStarted) return;
  FStarted = false;
  TShared& s = *FShared;
  std::unique_lock<std::mutex> lock(s.Mutex);
  s.Stopping = true;
  s.Wake.notify_all();
  const auto giveUpAt = TClock::now() + kFlushOnStop;
  std::optional<TClock::time_point> freedAt;
  while (!s.Ended) {
    const auto now = TClock::now();
    if (now >= giveUpAt || (freedAt && now - *freedAt >= kFreedWait)) break;
    if (!freedAt && s.AttemptSince && now - *s.AttemptSince >= kCommitOnStop) {
      // A server that does not answer: its commit is freed, and not waited for.
      freedAt = now;
      lock.unlock();
      s.Socket.Interrupt();
      lock.lock();
      continue;
    }
    s.Wake.wait_for(lock, kStopPoll);
  }
  FLeft = static_cast<int>(s.Queue.size());
  FLastError = s.LastError;
  if (!s.Ended) {
    // Still connecting to a server that does not answer: it ends by itself
    // (its connect_timeout), and then lets go of the spool.
    s.Abandoned = true;
    s.Socket.Interrupt();
    return;
  }
  // An empty spool is no file beside the log; one with records stays for the next start.
  if (FLeft == 0) ::unlink(PathBytes(FSpoolPath).c_str());
  s.Spool.Close();
}

void TUnitDatabaseWriter::TShared::Run(const QString& target) {
  const QString name = NextWriterConnection();
  bool connected = false;
  std::unique_lock<std::mutex> lock(Mutex);
  for (;;) {
    Wake.wait(lock, [this] { return Stopping || !Queue.empty(); });
    if (Queue.empty() || Abandoned) break;
    const TSpooledRecord next = Queue.front();
    AttemptSince = TClock::now();
    lock.unlock();
    QString error;
    bool committed = false;
    if (!connected) {
      bool postgres = false;
      connected = UnitRows::Connect(name, target, &postgres, &error, {}, AnswerLimitMs, &Socket);
      if (!connected) UnitRows::Close(name, &Socket);
    }
    if (connected) {
      QSqlDatabase db = QSqlDatabase::database(name, false);
      committed = UnitRows::CommitRecord(db, next.Station, next.Record, &error);
    }
    if (!committed && connected) {
      // A connection that failed once is made again for the next try.
      UnitRows::Close(name, &Socket);
      connected = false;
    }
    lock.lock();
    AttemptSince.reset();
    if (Abandoned) break;
    if (committed) {
      Queue.pop_front();
      QString ignored;
      // Every record spooled is in the database now.
      if (Queue.empty()) Spool.Empty(&ignored);
      continue;
    }
    LastError = error;
    // A stopping station leaves the rest in the spool.
    if (Stopping) break;
    Wake.wait_for(lock, kRetryInterval, [this] { return Stopping; });
  }
  lock.unlock();
  UnitRows::Close(name, &Socket);
  lock.lock();
  // The owner has gone: the spool is let go here, its records kept for the next start.
  if (Abandoned) Spool.Close();
  Ended = true;
  Wake.notify_all();
}
