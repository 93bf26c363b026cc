#pragma once
// The unit log as a database table, for a factory to query: each board's
// record is a row of `units` (the record's fields as columns, the whole JSON
// beside them, and the station that wrote it), in an SQLite file
// (`--log FILE.sqlite` or `FILE.db`) or in PostgreSQL
// (`--log postgresql://user@host:port/dbname`) shared by many stations. One
// transaction per board, committed before Append returns; SQLite in WAL mode
// with full synchronous writes, so a committed row survives a power cut.

#include <QString>

#include "Unitlog.h"
#include "Unitlookup.h"
#include "Unitrecord.h"

class TUnitDatabase {
 public:
  TUnitDatabase();
  ~TUnitDatabase();
  TUnitDatabase(const TUnitDatabase&) = delete;
  TUnitDatabase& operator=(const TUnitDatabase&) = delete;

  // Whether `target` names a database rather than a JSON-lines file: a
  // postgresql:// URL, or a path ending in .sqlite or .db.
  static bool Names(const QString& target);

  // Connects (creating the SQLite file and the table when missing); false
  // with the reason. `station` names the station in every row.
  bool Open(const QString& target, const QString& station, QString* error);
  bool IsOpen() const { return FOpen; }
  // Inserts the record's row in a transaction of its own and commits it;
  // false with the reason (nothing of the row is kept then).
  bool Append(const TUnitRecord& record, QString* error);
  // Looks for a pass of the key's board with its firmware among the rows
  // committed so far, by any station that writes this database.
  TPassLookup FindPass(const TBoardKey& key);
  void Close();

 private:
  QString FConnection;  // Qt SQL's name of this object's connection
  QString FTarget;      // as given, without a password
  QString FStation;
  bool FOpen = false;
  bool FIndexed = false;  // the look-up's index has been asked for
};

// Reads every row of a database log into `summary`; false with the reason.
bool SummariseUnitDatabase(const QString& target, TUnitLogSummary* summary, QString* error);

// `target` as messages and kept settings name it: a URL without its password
// (for PostgreSQL libpq then finds it in ~/.pgpass or PGPASSWORD).
QString LogTargetWithoutPassword(const QString& target);

// Why `target` names no PostgreSQL database ("expected
// postgresql://user@host:port/dbname"); empty when it does.
QString PostgresUrlProblem(const QString& target);

// The host name this station names itself by unless told another.
QString DefaultStationName();
