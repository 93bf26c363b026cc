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
