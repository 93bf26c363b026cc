#pragma once
// The commits of a database log, away from the station's event loop: a
// thread with a connection of its own takes the records in the order they
// were spooled and commits each, trying again while the database does not
// take it (a lock held, a server gone), so that no bay waits for the
// database and no bay's link goes unserved meanwhile. The spool, a JSON-lines
// file beside the log, holds every record until it is committed: each is
// appended and synced before the call returns, so a record taken is never
// lost to a crash, a kill or a database that is away; once all are
// committed the spool is emptied. A spool left with records is committed
// first by the next station that opens the log.

#include <QJsonObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "Unitlog.h"

// A record of a spool: each line is {"station": ..., "record": ...}.
struct TSpooledRecord {
  QString Station;
  QJsonObject Record;
};

class TUnitDatabaseWriter {
 public:
  TUnitDatabaseWriter() = default;
  ~TUnitDatabaseWriter();
  TUnitDatabaseWriter(const TUnitDatabaseWriter&) = delete;
  TUnitDatabaseWriter& operator=(const TUnitDatabaseWriter&) = delete;

  // Takes the spool at `spoolPath` (a second station on it is refused), the
  // records left in it first, and starts the thread; false with the reason.
  bool Start(const QString& target, const QString& station, const QString& spoolPath, QString* error);
  // Spools the record's JSON and hands it to the thread; false with the
  // reason when the spool cannot take it.
  bool Add(const QJsonObject& record, QString* error);
  // Records spooled and not committed yet, in order.
  std::vector<QJsonObject> Waiting() const;
  // Commits what it can of the rest within a few seconds and ends the
  // thread; what is left stays in the spool.
  void Stop();

  // After Stop: records left in the spool, and why the database did not take them.
  int Left() const { return FLeft; }
  const QString& LastError() const { return FLastError; }
  const QString& SpoolPath() const { return FSpool.Path(); }

 private:
  void Run(QString target);

  QString FStation;
  TUnitLog FSpool;
  std::thread FThread;
  mutable std::mutex FMutex;
  std::condition_variable FWake;
  std::deque<TSpooledRecord> FQueue;  // spooled, not yet committed, in order
  bool FStopping = false;
  int FLeft = 0;
  QString FLastError;
};

// The spool of the database log `target`: FILE.spool beside an SQLite file;
// for PostgreSQL a file named by the URL (without its password) under
// $XDG_STATE_HOME/quarnel (~/.local/state/quarnel).
QString UnitSpoolPath(const QString& target);

// Reads the spool at `path` (a missing one is empty); false with the reason.
bool ReadUnitSpool(const QString& path, std::deque<TSpooledRecord>* into, QString* error);
