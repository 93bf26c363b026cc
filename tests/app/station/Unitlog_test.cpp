// The unit log: whole lines that read back as the records written, a failed
// write reported with its reason and taken back, a cut-off line ended before
// the next record, and the summary of a log, cut-off last line included,
// read from a file or a stream.

#include "Unitlog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <csignal>
#include <thread>
#include <utility>
#include <vector>

namespace {

TUnitRecord Board(const QString& outcome, int exitStatus, double seconds, uint16_t serial) {
  TUnitRecord r;
  r.Start = QDateTime(QDate(2026, 12, 24), QTime(10, 15, 0, 250), Qt::UTC);
  r.End = r.Start.addMSecs(static_cast<qint64>(seconds * 1000));
  r.Port = QStringLiteral("/dev/ttyUSB0");
  r.HaveIdentification = true;
  r.Identification[6] = serial;
  r.Outcome = outcome;
  r.ExitStatus = exitStatus;
  r.ElapsedSeconds = seconds;
  if (exitStatus == 0) r.Results = {"OK", "OK", "OK", "OK"};
  return r;
}

QByteArray Contents(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// A disk that fills up `room` bytes past a file's present end: the process's
// file size limit, with SIGXFSZ ignored as quarnel-cli ignores it, so that
// the write that crosses it is cut short and the next one fails (EFBIG), as
// on a full disk (ENOSPC).
class DiskFullAt {
 public:
  explicit DiskFullAt(qint64 size) {
    getrlimit(RLIMIT_FSIZE, &FSaved);
    FSavedAction = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = FSaved;
    limit.rlim_cur = static_cast<rlim_t>(size);
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~DiskFullAt() {
    setrlimit(RLIMIT_FSIZE, &FSaved);
    std::signal(SIGXFSZ, FSavedAction);
  }
  DiskFullAt(const DiskFullAt&) = delete;
  DiskFullAt& operator=(const DiskFullAt&) = delete;

 private:
  rlimit FSaved{};
  void (*FSavedAction)(int) = SIG_DFL;
};

QList<QByteArray> Lines(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  QList<QByteArray> lines = f.readAll().split('\n');
  EXPECT_TRUE(lines.last().isEmpty()) << "every line ends with a newline";
  lines.removeLast();
  return lines;
}

TEST(UnitLog, AppendsWholeLinesThatReadBackAsTheRecords) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("units.jsonl"));
  const QString firmware = dir.filePath(QStringLiteral("fw.hex"));
  {
    QFile f(firmware);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("abc");
  }
  {
    // An earlier session's line stays: the log is appended to.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(UnitLogLine(Board(QStringLiteral("succeeded"), 0, 1, 1)));
  }
  TUnitLog log;
  QString error;
  ASSERT_TRUE(log.Open(path, &error)) << error.toStdString();
  TUnitRecord r = Board(QStringLiteral("step_failed"), 1, 2.5, 1234);
  r.Firmware = DescribeFirmwareFile(firmware);
  r.Results = {"OK", "SKIP", "FALSE", "SKIP"};
  r.PagesSent = {3, 0, 3, 0};
  r.Message = QStringLiteral("Write failed. Please try again.");
  ASSERT_TRUE(log.Append(r, &error)) << error.toStdString();

  const QList<QByteArray> lines = Lines(path);
  ASSERT_EQ(lines.size(), 2);
  const QJsonObject o = QJsonDocument::fromJson(lines[1]).object();
  EXPECT_EQ(o.value("start").toString(), "2026-12-24T10:15:00.250Z");
  EXPECT_EQ(o.value("end").toString(), "2026-12-24T10:15:02.750Z");
  EXPECT_EQ(o.value("identification").toObject().value("SerialNo").toInt(), 1234);
  EXPECT_EQ(o.value("results").toObject().value("flash_verify").toString(), "FALSE");
  EXPECT_EQ(o.value("pages_sent").toObject().value("flash_write").toInt(), 3);
  EXPECT_EQ(o.value("firmware").toObject().value("size").toInt(), 3);
  EXPECT_EQ(o.value("firmware").toObject().value("sha256").toString(),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(o.value("outcome").toString(), "step_failed");
  EXPECT_EQ(o.value("exit_status").toInt(), 1);
  EXPECT_EQ(o.value("message").toString(), "Write failed. Please try again.");
}

TEST(UnitLog, AFullDiskOrAMissingFolderIsReportedNotIgnored) {
  TUnitLog log;
  QString error;
  ASSERT_TRUE(log.Open(QStringLiteral("/dev/full"), &error)) << error.toStdString();
  EXPECT_FALSE(log.Append(Board(QStringLiteral("succeeded"), 0, 1, 1), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("/dev/full"))) << error.toStdString();

  TUnitLog nowhere;
  EXPECT_FALSE(nowhere.Open(QStringLiteral("/nonexistent-folder/units.jsonl"), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("No such file"))) << error.toStdString();
}

// What the log held before (a cut-off line from an earlier session, or
// nothing), how much room the disk has left for the next append (-1: enough),
// and what the summary counts once a later append went through.
struct TearCase {
  const char* Name;
  QByteArray Before;
  qint64 Room;
  int Boards;
  std::vector<int> Unreadable;
};

void PrintTo(const TearCase& c, std::ostream* os) { *os << c.Name; }

const QByteArray kWhole = UnitLogLine(Board(QStringLiteral("succeeded"), 0, 1, 1));
const QByteArray kCutOff = UnitLogLine(Board(QStringLiteral("succeeded"), 0, 1, 2)).left(60);

class UnitLogTearTest : public ::testing::TestWithParam<TearCase> {};

TEST_P(UnitLogTearTest, AFailedAppendLeavesTheFileAsItWasAndTheNextRecordStartsItsOwnLine) {
  const TearCase& c = GetParam();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("units.jsonl"));
  WriteFile(path, c.Before);
  TUnitLog log;
  QString error;
  ASSERT_TRUE(log.Open(path, &error)) << error.toStdString();
  const TUnitRecord next = Board(QStringLiteral("mismatch"), 3, 2, 3);
  if (c.Room >= 0) {
    {
      DiskFullAt full(c.Before.size() + c.Room);
      EXPECT_FALSE(log.Append(next, &error));
    }
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(Contents(path), c.Before) << "the failed append is taken back whole";
  }
  ASSERT_TRUE(log.Append(next, &error)) << error.toStdString();
  ASSERT_TRUE(log.Append(Board(QStringLiteral("succeeded"), 0, 3, 4), &error)) << error.toStdString();
  const QByteArray after = Contents(path);
  EXPECT_TRUE(after.startsWith(c.Before)) << "what was there stays";
  EXPECT_TRUE(after.endsWith(UnitLogLine(next) + UnitLogLine(Board(QStringLiteral("succeeded"), 0, 3, 4))));

  TUnitLogSummary s;
  ASSERT_TRUE(SummariseUnitLog(path, &s, &error)) << error.toStdString();
  EXPECT_EQ(s.Boards, c.Boards);
  EXPECT_EQ(s.UnreadableLines, c.Unreadable);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnitLogTearTest,
                         ::testing::Values(TearCase{"EmptyLogOnAFullDisk", "", 0, 2, {}},
                                           TearCase{"FullDiskInsideTheRecord", kWhole, 40, 3, {}},
                                           TearCase{"CutOffLineIsEnded", kWhole + kCutOff, -1, 3, {2}},
                                           TearCase{"CutOffLineAndRoomForItsNewlineOnly", kWhole + kCutOff, 1, 3, {2}},
                                           TearCase{"CutOffLineAloneAndAFullDisk", kCutOff, 30, 2, {1}}),
                         [](const ::testing::TestParamInfo<TearCase>& info) { return std::string(info.param.Name); });

TEST(UnitLog, SummaryOfAStreamReadsItToItsEndAndADirectoryIsRefused) {
  // Records that arrive in pieces, one cut across two writes, as through
  // `<(...)` or /dev/stdin.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const QByteArray text = UnitLogLine(Board(QStringLiteral("succeeded"), 0, 1, 1)) +
                          UnitLogLine(Board(QStringLiteral("step_failed"), 1, 2, 2)) +
                          UnitLogLine(Board(QStringLiteral("succeeded"), 0, 3, 3));
  std::thread writer([&] {
    const qsizetype cut = text.size() / 2;
    ASSERT_EQ(::write(fds[1], text.constData(), static_cast<size_t>(cut)), cut);
    std::this_thread::yield();
    ASSERT_EQ(::write(fds[1], text.constData() + cut, static_cast<size_t>(text.size() - cut)), text.size() - cut);
    ::close(fds[1]);
  });
  TUnitLogSummary s;
  QString error;
  const bool read = SummariseUnitLog(QStringLiteral("/proc/self/fd/%1").arg(fds[0]), &s, &error);
  writer.join();
  ::close(fds[0]);
  ASSERT_TRUE(read) << error.toStdString();
  EXPECT_EQ(s.Boards, 3);
  EXPECT_EQ(s.Passed, 2);
  EXPECT_TRUE(s.UnreadableLines.empty());

  QTemporaryDir dir;
  EXPECT_FALSE(SummariseUnitLog(dir.path(), &s, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("is a directory"))) << error.toStdString();
}

TEST(UnitLog, SummaryCountsOutcomesYieldAndMeanTimeAndNamesUnreadableLines) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("units.jsonl"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(UnitLogLine(Board(QStringLiteral("succeeded"), 0, 2, 1)));
    f.write(UnitLogLine(Board(QStringLiteral("succeeded"), 0, 4, 2)));
    f.write("\n");
    f.write(UnitLogLine(Board(QStringLiteral("mismatch"), 3, 0.5, 3)));
    f.write(UnitLogLine(Board(QStringLiteral("device_lost"), 4, 1.5, 4)));
    f.write(UnitLogLine(Board(QStringLiteral("succeeded"), 0, 1, 5)).left(40));  // cut off
  }
  TUnitLogSummary s;
  QString error;
  ASSERT_TRUE(SummariseUnitLog(path, &s, &error)) << error.toStdString();
  EXPECT_EQ(s.Boards, 4);
  EXPECT_EQ(s.Passed, 2);
  EXPECT_EQ(s.Failed, 2);
  EXPECT_EQ(s.Outcomes[QStringLiteral("succeeded")], 2);
  EXPECT_EQ(s.Outcomes[QStringLiteral("mismatch")], 1);
  EXPECT_EQ(s.Outcomes[QStringLiteral("device_lost")], 1);
  EXPECT_DOUBLE_EQ(s.Yield(), 0.5);
  EXPECT_DOUBLE_EQ(s.MeanSeconds(), 2.0);
  // Four boards between the first start and the last end, 4 s later.
  EXPECT_DOUBLE_EQ(s.BoardsPerHour(), 3600.0);
  EXPECT_EQ(s.UnreadableLines, std::vector<int>{6});

  EXPECT_FALSE(SummariseUnitLog(dir.filePath(QStringLiteral("none.jsonl")), &s, &error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace

namespace {

// A log's lines as the station writes them: a begin ('b') or an end ('e') of
// the record with that id, or a record without a begin ('r').
struct TFoldCase {
  const char* Name;
  std::vector<std::pair<char, int>> Lines;
  int Boards, Passed, NeverEnded, SerialNumbers;
};

class BeginsAndEnds : public testing::TestWithParam<TFoldCase> {};

TEST_P(BeginsAndEnds, CountEachBoardOnceAndABeginNeverEndedAsInterrupted) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("units.jsonl"));
  QByteArray text;
  for (const auto& [kind, id] : GetParam().Lines) {
    TUnitRecord r = Board(QStringLiteral("succeeded"), 0, 2, static_cast<uint16_t>(id));
    r.RecordId = kind == 'r' ? QString() : QStringLiteral("id-%1").arg(id);
    r.Serial = TSerialRecord{static_cast<uint64_t>(100 + id), 0x3000, 4, QStringLiteral("le"), QStringLiteral("c")};
    text += kind == 'b' ? UnitBeginLine(r) : UnitLogLine(r);
  }
  WriteFile(path, text);
  TUnitLogSummary s;
  QString error;
  ASSERT_TRUE(SummariseUnitLog(path, &s, &error)) << error.toStdString();
  EXPECT_EQ(s.Boards, GetParam().Boards);
  EXPECT_EQ(s.Passed, GetParam().Passed);
  EXPECT_EQ(s.NeverEnded, GetParam().NeverEnded);
  EXPECT_EQ(s.Failed, s.NeverEnded);
  EXPECT_EQ(s.Outcomes[kInterruptedOutcome], s.NeverEnded);
  EXPECT_EQ(s.SerialNumbers, GetParam().SerialNumbers);
  EXPECT_TRUE(s.UnreadableLines.empty());
  // The times are the ended boards' alone.
  EXPECT_DOUBLE_EQ(s.MeanSeconds(), s.Passed ? 2.0 : 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BeginsAndEnds,
    testing::Values(TFoldCase{"BeginThenEnd", {{'b', 1}, {'e', 1}}, 1, 1, 0, 1},
                    TFoldCase{"BeginsInterleaved", {{'b', 1}, {'b', 2}, {'e', 2}, {'e', 1}}, 2, 2, 0, 2},
                    TFoldCase{"BeginNeverEnded", {{'b', 1}, {'b', 2}, {'e', 2}}, 2, 1, 1, 2},
                    TFoldCase{"OnlyBegins", {{'b', 1}, {'b', 2}}, 2, 0, 2, 2},
                    TFoldCase{"RecordsOfAnOlderLog", {{'r', 1}, {'r', 2}, {'b', 3}}, 3, 2, 1, 3},
                    TFoldCase{"EndWithoutItsBegin", {{'e', 1}}, 1, 1, 0, 1}),
    [](const testing::TestParamInfo<TFoldCase>& info) { return std::string(info.param.Name); });

}  // namespace
