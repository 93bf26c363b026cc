#pragma once
// Numbers shared by a line of stations, in the PostgreSQL database the line
// already runs: `--serial-counter postgresql://user@host:port/dbname#NAME`
// is the row NAME of the table serial_counters (the next number and the
// step, made by --serial-start as a counter file is), `--serial-list
// postgresql://...#NAME` the numbers of the list NAME in serial_lists,
// loaded once by `quarnel-cli serials import FILE --serial-list URL` and
// handed out from the top. NAME is "serial" when the URL names none.
//
// Each number is taken in a transaction of its own that is committed before
// Take returns, so before the board's first page: the counter's row (or the
// list's next row, which other stations skip while it is locked) is moved on
// and committed, and only then is the number recorded and sent. A number is
// never given twice, by any number of stations on any number of machines; a
// number taken is spent whatever becomes of the board, and a commit whose
// answer was lost (the server gone at that moment) costs at most that
// number, never gives it again.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Serialsource.h"
#include "Seriallist.h"

class TDatabaseSerialSource {
 public:
  TDatabaseSerialSource();
  ~TDatabaseSerialSource();
  TDatabaseSerialSource(const TDatabaseSerialSource&) = delete;
  TDatabaseSerialSource& operator=(const TDatabaseSerialSource&) = delete;

  // Whether `target` names a database source rather than a file.
  static bool Names(const std::string& target);

  // As TSerialSource's: the tables are made when missing (safe when many
  // stations do it at once), a counter that is missing is made when a start
  // is given, and a step given must be the counter's own.
  bool OpenCounter(const std::string& url, std::optional<uint64_t> start, std::optional<uint64_t> step,
                   std::string* error);
  bool OpenList(const std::string& url, std::string* error, bool* exhausted = nullptr);
  std::optional<uint64_t> Peek(std::string* error, bool* exhausted = nullptr, uint64_t* largestLeft = nullptr);
  // Takes and commits the next number, then calls `afterSpent` (the board's
  // record is begun there); nothing with the reason when none is left
  // (`exhausted`) or the database did not take the commit. When `afterSpent`
  // fails the number stays spent and the reason says so.
  std::optional<TSerialNumber> Take(std::string* error, bool* exhausted = nullptr,
                                    const TSerialSource::TBeforeSpent& afterSpent = {});
  // The source as records and messages name it: the URL without its password.
  const std::string& Path() const { return FShown; }
  // Whether the last refusal was the database's (not reached, a statement
  // refused) rather than the source's own (no such counter, another step).
  bool DatabaseFault() const { return FDatabaseFault; }

 private:
  bool Open(const std::string& url, TSerialSource::TKind kind, std::string* error);
  bool Reconnect(std::string* error);

  TSerialSource::TKind FKind = TSerialSource::TKind::Counter;
  std::string FUrl;    // as given, with its password: the connection's
  std::string FName;   // the counter's or the list's name
  std::string FShown;  // URL#NAME without the password
  std::string FConnection;
  bool FDatabaseFault = false;
};

// Loads `values` as the list at `url` (URL#NAME) in one transaction: nothing
// is loaded when any of them is in that list already (the refusal names
// them, and `duplicates` is set). The number loaded, or nothing with the
// reason.
std::optional<size_t> ImportSerialList(const std::string& url, const std::vector<TListValue>& values,
                                       std::string* error, bool* duplicates);
