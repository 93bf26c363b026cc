#include "Unitlog.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>

#include "Pathtext.h"
#include "Quotedtext.h"

namespace {

QString ErrnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// A record is a few kilobytes; a longer line is no record, and is not kept
// in memory whole (a log named /dev/zero would otherwise fill it).
constexpr qsizetype kLongestLine = 1 << 20;

}  // namespace

TUnitLog::~TUnitLog() { Close(); }

bool TUnitLog::Open(const QString& path, QString* error) {
  Close();
  const std::string bytes = PathBytes(path);
  // Read access only serves to look at the last byte; a log the station may
  // write but not read is still taken.
  FFd = ::open(bytes.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  FReadable = FFd >= 0;
  if (FFd < 0 && errno == EACCES) FFd = ::open(bytes.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (FFd < 0) {
    if (error)
      *error =
          QCoreApplication::translate("UnitLog", "cannot open the log %1: %2").arg(QuotedText(path), ErrnoText(errno));
    return false;
  }
  FPath = path;
  return true;
}

void TUnitLog::Close() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  FReadable = false;
}

bool TUnitLog::EndsInsideALine(off_t size) const {
  if (!FReadable || size <= 0) return false;
  char last = '\n';
  return ::pread(FFd, &last, 1, size - 1) == 1 && last != '\n';
}

bool TUnitLog::Empty(QString* error) {
  if (FFd >= 0 && ::ftruncate(FFd, 0) == 0) return true;
  if (error)
    *error = QCoreApplication::translate("UnitLog", "cannot write the log %1: %2").arg(FPath, ErrnoText(FFd < 0 ? EBADF : errno));
  return false;
}

bool TUnitLog::LockExclusive() { return FFd >= 0 && ::flock(FFd, LOCK_EX | LOCK_NB) == 0; }

bool TUnitLog::AppendLine(QByteArray line, QString* error) {
  auto fail = [&](int err, const QString& after = {}) {
    if (error)
      *error = QCoreApplication::translate("UnitLog", "cannot write the log %1: %2%3")
                   .arg(QuotedText(FPath), ErrnoText(err), after);
    return false;
  };
  if (FFd < 0) return fail(EBADF);
  // Only a regular file has a size to go back to; pipes and terminals take
  // the line or not.
  struct stat st {};
  const bool regular = ::fstat(FFd, &st) == 0 && S_ISREG(st.st_mode);
  const off_t before = regular ? st.st_size : 0;
  // A line cut off by a power cut or a full disk in an earlier session is
  // ended first: glued onto it, this record would be lost to the summary.
  if (regular && EndsInsideALine(before)) line.prepend('\n');
  // A failed append takes back what it wrote, so that the next session's
  // first record starts on a line of its own. (Another process appending to
  // the same log at that moment would lose its line too; a station's log is
  // its own.)
  auto takeBack = [&](int err) {
    if (!regular) return fail(err);
    if (::ftruncate(FFd, before) != 0)
      return fail(err, QCoreApplication::translate("UnitLog", " (and it could not be cut back to %1 bytes: %2)")
                           .arg(static_cast<qint64>(before))
                           .arg(ErrnoText(errno)));
    return fail(err);
  };
  // One write call for the whole line, so that concurrent appenders never
  // interleave inside it; the loop only finishes what a short write left.
  qsizetype done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(FFd, line.constData() + done, static_cast<size_t>(line.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return takeBack(errno);
    }
    done += n;
  }
  // Pipes and character devices cannot be synced; there is nothing to lose there.
  if (::fsync(FFd) != 0 && errno != EINVAL && errno != EROFS) return takeBack(errno);
  return true;
}

namespace {

QJsonObject ParseRecord(const QByteArray& raw, bool* blank) {
  const QByteArray line = raw.trimmed();
  *blank = line.isEmpty();
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
  return parseError.error == QJsonParseError::NoError ? doc.object() : QJsonObject();
}

}  // namespace

void TUnitFigures::Count(bool passed, const QString& outcome, double seconds, const QDateTime& start,
                         const QDateTime& end, const QString& reason) {
  ++Outcomes[outcome];
  if (outcome == kAlreadyWrittenOutcome) {
    ++AlreadyWritten;
    return;
  }
  ++Boards;
  if (passed) {
    ++Passed;
  } else {
    ++Failed;
    ++FailureReasons[reason.isEmpty() ? outcome : reason];
  }
  TotalSeconds += seconds;
  // A record whose times cannot be read counts, but does not stretch the span.
  if (start.isValid() && (!FirstStart.isValid() || start < FirstStart)) FirstStart = start;
  if (end.isValid() && (!LastEnd.isValid() || end > LastEnd)) LastEnd = end;
}

double TUnitFigures::BoardsPerHour() const {
  if (!Boards || !FirstStart.isValid() || !LastEnd.isValid()) return 0.0;
  const qint64 ms = FirstStart.msecsTo(LastEnd);
  if (ms <= 0) return 0.0;
  return Boards * 3600000.0 / static_cast<double>(ms);
}

bool IsUnitRecord(const QJsonObject& o) {
  if (IsRecordBegin(o)) return !RecordIdOf(o).isEmpty();
  return o.value(QStringLiteral("outcome")).isString() && o.value(QStringLiteral("exit_status")).isDouble();
}

void CountUnitRecord(const QJsonObject& o, TUnitLogSummary* s) {
  const QDateTime start = QDateTime::fromString(o.value(QStringLiteral("start")).toString(), Qt::ISODateWithMs);
  // A period counts the boards started in it; one whose start cannot be read is in none.
  if ((s->Since.isValid() || s->Until.isValid()) && !start.isValid()) return;
  if ((s->Since.isValid() && start < s->Since) || (s->Until.isValid() && start >= s->Until)) return;
  auto countInto = [&](TUnitFigures* f) {
    if (IsRecordBegin(o)) {
      // Begun and never ended: what the board holds is not known.
      ++f->NeverEnded;
      f->Count(false, kInterruptedOutcome, 0.0, start, QDateTime(), kNeverEndedReason);
    } else {
      f->Count(o.value(QStringLiteral("exit_status")).toInt() == 0, o.value(QStringLiteral("outcome")).toString(),
               o.value(QStringLiteral("elapsed_seconds")).toDouble(), start,
               QDateTime::fromString(o.value(QStringLiteral("end")).toString(), Qt::ISODateWithMs),
               o.value(QStringLiteral("message")).toString());
    }
    if (o.value(QStringLiteral("serial")).isObject()) ++f->SerialNumbers;
  };
  countInto(s);
  countInto(&s->Stations[o.value(QStringLiteral("station")).toString()]);
}

void ResetUnitLogSummary(TUnitLogSummary* s) {
  TUnitLogSummary fresh;
  fresh.Since = s->Since;
  fresh.Until = s->Until;
  *s = fresh;
}

void TUnitRecordTally::AddLine(const QByteArray& line, int number, bool overlong) {
  bool blank = false;
  const QJsonObject o = overlong ? QJsonObject() : ParseRecord(line, &blank);
  if (blank && !overlong) return;
  if (!IsUnitRecord(o)) {
    // A line cut short by a power cut, or not a record at all.
    FSummary->UnreadableLines.push_back(number);
    return;
  }
  Add(o);
}

void TUnitRecordTally::Add(const QJsonObject& o) {
  const QString id = RecordIdOf(o);
  if (IsRecordBegin(o)) {
    FBegun[id] = o;
    return;
  }
  // An end counts once, its begin (if any) with it.
  if (!id.isEmpty()) FBegun.erase(id);
  CountUnitRecord(o, FSummary);
}

void TUnitRecordTally::Finish() {
  for (const auto& [id, begin] : FBegun) CountUnitRecord(begin, FSummary);
  FBegun.clear();
}

bool SummariseUnitLog(const QString& path, TUnitLogSummary* s, QString* error,
                      const std::function<bool()>& stopRequested) {
  ResetUnitLogSummary(s);
  TUnitRecordTally tally(s);
  const bool read = ReadUnitLogLines(
      path, [&tally](const QByteArray& line, int number, bool overlong) { tally.AddLine(line, number, overlong); },
      error, stopRequested);
  tally.Finish();
  return read;
}

bool ReadUnitLogLines(const QString& path, const TUnitLogLineVisitor& visit, QString* error,
                      const std::function<bool()>& stopRequested) {
  auto fail = [&](const QString& reason) {
    if (error) *error = QStringLiteral("cannot read %1: %2").arg(QuotedText(path), reason);
    return false;
  };
  // Opened by its bytes: the name need not be valid UTF-8. Without waiting
  // for a writer: a named pipe is waited on below, where a signal can end it.
  const int fd = ::open(PathBytes(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(ErrnoText(errno));
  struct Closer {
    int Fd;
    ~Closer() { ::close(Fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(ErrnoText(errno));
  if (S_ISDIR(st.st_mode)) return fail(QStringLiteral("is a directory"));
  // From here reads wait for data; poll() waits first, and returns on a
  // signal whatever the handler's flags, so that a stalled pipe can be left.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

  QByteArray pending;
  bool overlong = false;
  int number = 0;
  char buffer[65536];
  for (;;) {
    if (stopRequested && stopRequested()) return fail(QStringLiteral("interrupted"));
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, -1) < 0) {
      if (errno == EINTR) continue;
      return fail(ErrnoText(errno));
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return fail(ErrnoText(errno));
    }
    if (n == 0) break;
    const char* at = buffer;
    const char* end = buffer + n;
    while (at < end) {
      const char* newline = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
      const char* stop = newline ? newline : end;
      if (!overlong) {
        pending.append(at, stop - at);
        if (pending.size() > kLongestLine) {
          overlong = true;
          pending.clear();
        }
      }
      if (!newline) break;
      visit(pending, ++number, overlong);
      pending.clear();
      overlong = false;
      at = newline + 1;
    }
  }
  if (!pending.isEmpty() || overlong) visit(pending, ++number, overlong);
  return true;
}
