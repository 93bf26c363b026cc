#pragma once
// The unit log as a database table, for a factory to query: each board's
// record is a row of `units` (the record's fields as columns, the whole JSON
// beside them, and the station that wrote it), in an SQLite file
// (`--log FILE.sqlite` or `FILE.db`) or in PostgreSQL
// (`--log postgresql://user@host:port/dbname`) shared by many stations. The
// table is checked as the log is opened, with a row written and taken back.
// A board's begin inserts its row and its end updates it, each committed in
// a transaction of its own by a writer thread, after it is synced into the
// spool beside the log (see Unitdatabasewriter.h); SQLite in WAL mode with
// full synchronous writes, so a committed row survives a power cut.

#include <QString>
#include <memory>

#include "Unitlog.h"
#include "Unitlookup.h"
#include "Unitrecord.h"

class TUnitDatabaseWriter;

class TUnitDatabase {
 public:
  TUnitDatabase();
  ~TUnitDatabase();
  TUnitDatabase(const TUnitDatabase&) = delete;
  TUnitDatabase& operator=(const TUnitDatabase&) = delete;

  // Whether `target` names a database rather than a JSON-lines file: a
  // postgresql:// URL, or a path ending in .sqlite or .db.
  static bool Names(const QString& target);

  // Connects (creating the SQLite file and the table when missing), checks
  // that the table takes a board's row, takes the spool and starts the
  // writer, which commits what an earlier station left in the spool first;
  // false with the reason. `station` names the station in every row.
  bool Open(const QString& target, const QString& station, QString* error);
  bool IsOpen() const { return FOpen; }
  // The record's begin and its end: spooled before the call returns, then
  // committed by the writer; false with the reason when the spool cannot
  // take it.
  bool Begin(const TUnitRecord& record, QString* error);
  bool Append(const TUnitRecord& record, QString* error);
  // Looks for a pass of the key's board with its firmware among the rows
  // committed so far, by any station that writes this database.
  TPassLookup FindPass(const TBoardKey& key);
  // Gives the writer a few seconds for the records left, then closes.
  void Close();
  // After Close: the records the database did not take, which wait in the
  // spool for the next start (and why); an empty text when there are none.
  const QString& LeftInSpool() const { return FLeftInSpool; }

 private:
  QString FConnection;  // Qt SQL's name of this object's connection
  QString FTarget;      // as given, without a password
  QString FStation;
  std::unique_ptr<TUnitDatabaseWriter> FWriter;
  QString FLeftInSpool;
  bool FOpen = false;
  bool FIndexed = false;  // the look-up's index has been asked for
};

// Reads every row of a database log, and the records its spool holds, into
// `summary`; false with the reason.
bool SummariseUnitDatabase(const QString& target, TUnitLogSummary* summary, QString* error);

// `target` as messages and kept settings name it: a URL without its password
// (for PostgreSQL libpq then finds it in ~/.pgpass or PGPASSWORD).
QString LogTargetWithoutPassword(const QString& target);

// Why `target` names no PostgreSQL database ("expected
// postgresql://user@host:port/dbname"); empty when it does.
QString PostgresUrlProblem(const QString& target);

// The host name this station names itself by unless told another.
QString DefaultStationName();
