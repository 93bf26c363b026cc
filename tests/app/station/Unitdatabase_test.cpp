// The database log's name in messages: a PostgreSQL URL never shows its
// password, however it is written, and the errors of a log that cannot be
// opened or read name the URL without it.
#include "Unitdatabase.h"

#include <gtest/gtest.h>

namespace {

struct ShownCase {
  const char* Name;
  QString Target;
  QString Shown;
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.Name; }

class LogTargetWithoutPasswordTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(LogTargetWithoutPasswordTest, NeverShowsThePassword) {
  EXPECT_EQ(LogTargetWithoutPassword(GetParam().Target), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, LogTargetWithoutPasswordTest,
    ::testing::Values(ShownCase{"File", QStringLiteral("/var/log/units:1@x.sqlite"),
                                QStringLiteral("/var/log/units:1@x.sqlite")},
                      ShownCase{"NoPassword", QStringLiteral("postgresql://line@db:5432/factory"),
                                QStringLiteral("postgresql://line@db:5432/factory")},
                      ShownCase{"NoUser", QStringLiteral("postgresql://db:5432/factory"),
                                QStringLiteral("postgresql://db:5432/factory")},
                      ShownCase{"Password", QStringLiteral("postgresql://line:s3cret@db:5432/factory"),
                                QStringLiteral("postgresql://line@db:5432/factory")},
                      ShownCase{"ShortScheme", QStringLiteral("postgres://line:s3cret@db/factory"),
                                QStringLiteral("postgres://line@db/factory")},
                      ShownCase{"EncodedPassword", QStringLiteral("postgresql://line:p%40ss%2Fw@db/factory"),
                                QStringLiteral("postgresql://line@db/factory")},
                      // Typed without encoding, these would end a URL parser's user part early.
                      ShownCase{"UnencodedPassword", QStringLiteral("postgresql://line:a/b#c?d@e@db:5432/factory"),
                                QStringLiteral("postgresql://line@db:5432/factory")},
                      ShownCase{"EmptyPassword", QStringLiteral("postgresql://line:@db/factory"),
                                QStringLiteral("postgresql://line@db/factory")}),
    [](const auto& info) { return std::string(info.param.Name); });

// Port 1 of the loopback refuses at once: the errors come from the driver
// and the log, and neither names the password.
TEST(UnitDatabaseTest, ErrorsOfAnUnreachableServerNameTheUrlWithoutItsPassword) {
  const QString target = QStringLiteral("postgresql://line:Zq-s3cret-9@127.0.0.1:1/factory");
  const QString shown = QStringLiteral("postgresql://line@127.0.0.1:1/factory");
  TUnitDatabase db;
  QString error;
  ASSERT_FALSE(db.Open(target, QStringLiteral("line 3"), &error));
  EXPECT_FALSE(db.IsOpen());
  EXPECT_TRUE(error.startsWith(QStringLiteral("cannot open the log ") + shown)) << error.toStdString();
  EXPECT_FALSE(error.contains(QStringLiteral("s3cret"))) << error.toStdString();

  TUnitLogSummary summary;
  error.clear();
  ASSERT_FALSE(SummariseUnitDatabase(target, &summary, &error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("cannot read ") + shown)) << error.toStdString();
  EXPECT_FALSE(error.contains(QStringLiteral("s3cret"))) << error.toStdString();
}

}  // namespace

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "Unitdatabasewriter.h"

namespace {

// The outcomes of the table's rows, in order; a begin never ended reads "".
QStringList Outcomes(const QString& path) {
  QStringList out;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outcomes"));
    db.setDatabaseName(path);
    EXPECT_TRUE(db.open());
    QSqlQuery q(QStringLiteral("SELECT outcome FROM units ORDER BY id"), db);
    while (q.next()) out << q.value(0).toString();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("outcomes"));
  return out;
}

TUnitRecord Board(int serialNo) {
  TUnitRecord r;
  r.RecordId = NewRecordId();
  r.Start = QDateTime::currentDateTimeUtc().addSecs(serialNo);
  r.Port = QStringLiteral("/dev/ttyUSB0");
  r.Outcome = QStringLiteral("succeeded");
  return r;
}

// A spool an earlier station left, holding records the database took already
// (it was killed between the commit and emptying the spool) and others: the
// next start commits each once, and the spool is gone when all are in.
TEST(UnitDatabaseTest, ASpoolIsCommittedAtTheNextStartEachRecordOnce) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("units.sqlite"));
  const TUnitRecord first = Board(1), second = Board(2), third = Board(3);
  QString error;
  {
    TUnitDatabase db;
    ASSERT_TRUE(db.Open(path, QStringLiteral("line 1"), &error)) << error.toStdString();
    ASSERT_TRUE(db.Begin(first, &error) && db.Append(first, &error)) << error.toStdString();
    db.Close();
    EXPECT_TRUE(db.LeftInSpool().isEmpty()) << db.LeftInSpool().toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(UnitSpoolPath(path))) << "an empty spool is removed";
  {
    QFile spool(UnitSpoolPath(path));
    ASSERT_TRUE(spool.open(QIODevice::WriteOnly));
    auto line = [&](const QJsonObject& record) {
      QJsonObject o{{QStringLiteral("station"), QStringLiteral("line 1")}, {QStringLiteral("record"), record}};
      spool.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
    };
    line(UnitBeginJson(first));
    line(UnitRecordJson(first));
    line(UnitBeginJson(second));
    line(UnitRecordJson(second));
    line(UnitBeginJson(third));
  }
  TUnitLogSummary s;
  ASSERT_TRUE(SummariseUnitDatabase(path, &s, &error)) << error.toStdString();
  EXPECT_EQ(s.Boards, 3) << "the summary reads the spool with the table, each board once";
  EXPECT_EQ(s.NeverEnded, 1);
  {
    TUnitDatabase db;
    ASSERT_TRUE(db.Open(path, QStringLiteral("line 2"), &error)) << error.toStdString();
    db.Close();
    EXPECT_TRUE(db.LeftInSpool().isEmpty()) << db.LeftInSpool().toStdString();
  }
  EXPECT_EQ(Outcomes(path), (QStringList{QStringLiteral("succeeded"), QStringLiteral("succeeded"), QString()}));
  EXPECT_FALSE(QFileInfo::exists(UnitSpoolPath(path)));
}

}  // namespace
