#pragma once
// The unit log of a station: JSON lines, appended, each line written whole
// and on the disk (fsync) before the call returns: a board's begin before
// its first page, its record at its end (or only the record, for a board
// that ended before its run wrote anything), so a power cut or a kill leaves
// the boards in progress as begins never ended. An append that fails (a
// full disk) leaves the file as it was, and a line an earlier writer left
// without its newline is ended before the next record, so that no record is
// ever glued onto another. And the summary of such a log: counts per
// outcome, yield and mean time per board.

#include <sys/types.h>

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <map>
#include <vector>

#include "Unitrecord.h"

class TUnitLog {
 public:
  TUnitLog() = default;
  ~TUnitLog();
  TUnitLog(const TUnitLog&) = delete;
  TUnitLog& operator=(const TUnitLog&) = delete;

  // Opens (creating it when missing) for appending; false with the reason.
  bool Open(const QString& path, QString* error);
  bool IsOpen() const { return FFd >= 0; }
  const QString& Path() const { return FPath; }
  // Appends the record's line and flushes it to the disk; false with the
  // reason when any of it could not be written, and then a regular file is
  // cut back to the size it had before.
  bool Append(const TUnitRecord& record, QString* error) { return AppendLine(UnitLogLine(record), error); }
  // The same for the record's begin.
  bool Begin(const TUnitRecord& record, QString* error) { return AppendLine(UnitBeginLine(record), error); }
  // The same for any line, which ends in a newline.
  bool AppendLine(QByteArray line, QString* error);
  // Cuts the file to nothing (a spool whose records are all committed).
  bool Empty(QString* error);
  // Takes the file for this object alone (flock); false when another holds it.
  bool LockExclusive();
  void Close();

 private:
  // Whether the file, `size` bytes long, ends in anything but a newline.
  bool EndsInsideALine(off_t size) const;

  int FFd = -1;
  bool FReadable = false;  // opened for reading too, so its last byte can be looked at
  QString FPath;
};

// The figures of a set of boards: a log's, one station's in it, or the
// station window's.
struct TUnitFigures {
  int Boards = 0;
  int Passed = 0;
  int Failed = 0;
  // Boards that had passed with this firmware before and were left alone
  // (--skip-passed): not among Boards, Passed and Failed, nor in the times.
  int AlreadyWritten = 0;
  std::map<QString, int> Outcomes;  // outcome key -> boards
  // Failed boards by what ended them: the record's message, else its outcome.
  std::map<QString, int> FailureReasons;
  double TotalSeconds = 0;
  int SerialNumbers = 0;             // numbers spent (--serial), on boards that ended or not
  // Boards whose record was begun and never ended: among Boards and Failed,
  // under the outcome "interrupted", and out of the times.
  int NeverEnded = 0;
  QDateTime FirstStart;              // the earliest board's start, the latest board's end
  QDateTime LastEnd;

  // One board that ended; the log's reader and the station window both count
  // through here, so that their figures agree. `reason`: what ended a board
  // that failed.
  void Count(bool passed, const QString& outcome, double seconds, const QDateTime& start, const QDateTime& end,
             const QString& reason = {});

  double Yield() const { return Boards ? static_cast<double>(Passed) / Boards : 0.0; }
  double MeanSeconds() const { return Boards > NeverEnded ? TotalSeconds / (Boards - NeverEnded) : 0.0; }
  // Boards ended per hour, from the first board's start to the last one's
  // end; 0 while that span is empty (no board, or no times in the log).
  double BoardsPerHour() const;
};

// A log's figures in all and per station (by the records' "station"; ""
// for records of a version that did not name it), for the boards started in
// the period when one is set.
struct TUnitLogSummary : TUnitFigures {
  std::vector<int> UnreadableLines;  // line numbers that hold no unit record
  std::map<QString, TUnitFigures> Stations;
  QDateTime Since;  // when valid, only boards started at or after it count
  QDateTime Until;  // when valid, only boards started before it count
};

// Counts one record into the summary and its station's figures: an ended
// record by its outcome, a begin (one never ended) as "interrupted"; a
// record started outside the summary's period not at all.
void CountUnitRecord(const QJsonObject& record, TUnitLogSummary* summary);
// Empties the summary's figures, keeping its period.
void ResetUnitLogSummary(TUnitLogSummary* summary);
// The failure reason of a board begun and never ended.
inline const QString kNeverEndedReason = QStringLiteral("begun, never ended");
// Whether a record's JSON is a unit record at all: a begin, or an ended one.
bool IsUnitRecord(const QJsonObject& record);

// The records of a log read in order: a begin waits for the end of its id,
// and what never ended counts as interrupted at Finish.
class TUnitRecordTally {
 public:
  explicit TUnitRecordTally(TUnitLogSummary* summary) : FSummary(summary) {}
  // A line's text, its 1-based number and whether it was too long to be a record.
  void AddLine(const QByteArray& line, int number, bool overlong);
  void Add(const QJsonObject& record);
  void Finish();

 private:
  TUnitLogSummary* FSummary;
  std::map<QString, QJsonObject> FBegun;  // by record id, until its end
};

// Reads a unit log to its end: a file, or a stream such as a pipe or
// /dev/stdin; false with the reason when it cannot be read (a directory, a
// missing file) or when `stopRequested` says so while it waits for more.
bool SummariseUnitLog(const QString& path, TUnitLogSummary* summary, QString* error,
                      const std::function<bool()>& stopRequested = {});

// Reads a unit log's lines to its end, as SummariseUnitLog does: `visit`
// gets each line without its newline, its 1-based number, and whether it was
// too long to be a record (its text is then left out).
using TUnitLogLineVisitor = std::function<void(const QByteArray& line, int number, bool overlong)>;
bool ReadUnitLogLines(const QString& path, const TUnitLogLineVisitor& visit, QString* error,
                      const std::function<bool()>& stopRequested = {});
