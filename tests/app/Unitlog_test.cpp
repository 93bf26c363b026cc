// The unit log: whole lines that read back as the records written, a failed
// write reported with its reason, and the summary of a log, cut-off last
// line included.

#include "Unitlog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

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
  EXPECT_EQ(s.UnreadableLines, std::vector<int>{6});

  EXPECT_FALSE(SummariseUnitLog(dir.filePath(QStringLiteral("none.jsonl")), &s, &error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
