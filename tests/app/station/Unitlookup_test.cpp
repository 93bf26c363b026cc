// Which earlier record makes a board "already written": a pass of the same
// VendorId, Model and SerialNo with the same firmware digest, read from a
// JSON-lines log or an SQLite table by the same rule.

#include "Unitlookup.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "Unitdatabase.h"

namespace {

const QString kDigest = QStringLiteral("ab").repeated(32);

TUnitRecord Pass() {
  TUnitRecord r;
  r.Start = QDateTime(QDate(2026, 12, 24), QTime(10, 15, 0, 250), Qt::UTC);
  r.End = r.Start.addSecs(3);
  r.Port = QStringLiteral("/dev/ttyUSB0");
  r.HaveIdentification = true;
  r.Identification[0] = 0x5154;  // VendorId
  r.Identification[3] = 7;       // Model
  r.Identification[6] = 1234;    // SerialNo
  r.Firmware.Path = QStringLiteral("/srv/firmware.hex");
  r.Firmware.Size = 100;
  r.Firmware.Sha256 = kDigest;
  r.Results = {"OK", "OK", "OK", "OK"};
  r.Outcome = QStringLiteral("succeeded");
  return r;
}

TBoardKey Key() { return BoardKeyOf(Pass().Identification, Pass().Firmware); }

struct LookupCase {
  const char* Name;
  std::function<void(TUnitRecord&)> Change;
  bool IsPass;
};

class PassRule : public ::testing::TestWithParam<LookupCase> {};

TEST_P(PassRule, OnlyASucceededRecordOfTheSameBoardAndFirmware) {
  TUnitRecord r = Pass();
  GetParam().Change(r);
  const QJsonObject json = UnitRecordJson(r);
  EXPECT_EQ(IsPassOf(json, Key()), GetParam().IsPass);
  TPassedBoards passes;
  passes.Add(json);
  EXPECT_EQ(passes.Find(Key()).PassStart.has_value(), GetParam().IsPass);
}

INSTANTIATE_TEST_SUITE_P(
    Records, PassRule,
    ::testing::Values(LookupCase{"Pass", [](TUnitRecord&) {}, true},
                      LookupCase{"OtherSerialNo", [](TUnitRecord& r) { r.Identification[6] = 1235; }, false},
                      LookupCase{"OtherVendor", [](TUnitRecord& r) { r.Identification[0] = 0x0BAD; }, false},
                      LookupCase{"OtherModel", [](TUnitRecord& r) { r.Identification[3] = 8; }, false},
                      LookupCase{"OtherFirmware",
                                 [](TUnitRecord& r) { r.Firmware.Sha256 = QStringLiteral("cd").repeated(32); }, false},
                      LookupCase{"UnreadableFirmware", [](TUnitRecord& r) { r.Firmware.Sha256.clear(); }, false},
                      LookupCase{"Failed",
                                 [](TUnitRecord& r) {
                                   r.Outcome = QStringLiteral("step_failed");
                                   r.ExitStatus = 1;
                                 },
                                 false},
                      LookupCase{"NoIdentification", [](TUnitRecord& r) { r.HaveIdentification = false; }, false},
                      // A record of a board left alone is no write of its own.
                      LookupCase{"AlreadyWritten", [](TUnitRecord& r) { r.Outcome = kAlreadyWrittenOutcome; }, false}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.Name); });

// A board's records in the order of the log: only the latest decides, and a
// SerialNo that singles out no board is never taken as written.
struct HistoryCase {
  const char* Name;
  std::vector<std::function<void(TUnitRecord&)>> Records;  // each changes a pass of Key()'s board
  bool Written;
  uint16_t SerialNo = 1234;  // the board looked up
};

void PrintTo(const HistoryCase& c, std::ostream* os) { *os << c.Name; }

class LatestRecord : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(LatestRecord, Decides) {
  TPassedBoards passes;
  for (const auto& change : GetParam().Records) {
    TUnitRecord r = Pass();
    r.Identification[6] = GetParam().SerialNo;
    change(r);
    passes.Add(UnitRecordJson(r));
  }
  TBoardKey key = Key();
  key.SerialNo = GetParam().SerialNo;
  EXPECT_EQ(passes.Find(key).PassStart.has_value(), GetParam().Written);
}

const auto kSame = [](TUnitRecord&) {};
const auto kOtherFirmware = [](TUnitRecord& r) { r.Firmware.Sha256 = QStringLiteral("cd").repeated(32); };
const auto kFailed = [](TUnitRecord& r) {
  r.Outcome = QStringLiteral("step_failed");
  r.ExitStatus = 1;
};

INSTANTIATE_TEST_SUITE_P(
    Histories, LatestRecord,
    ::testing::Values(
        HistoryCase{"PassThenOtherFirmware", {kSame, kOtherFirmware}, false},
        HistoryCase{"OtherFirmwareThenPass", {kOtherFirmware, kSame}, true},
        HistoryCase{"PassThenFailure", {kSame, kFailed}, false},
        HistoryCase{"PassThenLeftAlone", {kSame, [](TUnitRecord& r) { r.Outcome = kAlreadyWrittenOutcome; }}, true},
        // Another board answered in this one's place during a later run: it got that run's pages.
        HistoryCase{"PassThenWrittenInAnotherBoardsRun",
                    {kSame,
                     [](TUnitRecord& r) {
                       r.Outcome = QStringLiteral("board_changed");
                       r.ExitStatus = 3;
                       r.ChangedIdentification = r.Identification;
                       r.Identification[6] = 1233;  // the board found
                     }},
                    false},
        HistoryCase{"SameSerialNoOfAnotherModel", {kSame, [](TUnitRecord& r) { r.Identification[3] = 9; }}, false},
        HistoryCase{"SerialNoFFFF", {kSame}, false, 0xFFFF},
        HistoryCase{"SerialNo0", {kSame}, false, 0}),
    [](const ::testing::TestParamInfo<HistoryCase>& info) { return std::string(info.param.Name); });

TEST(PassLookup, AKeyWithoutADigestFindsNothing) {
  TPassedBoards passes;
  TUnitRecord r = Pass();
  r.Firmware.Sha256.clear();
  passes.Add(UnitRecordJson(r));
  TBoardKey key = Key();
  key.FirmwareSha256.clear();
  EXPECT_FALSE(passes.Find(key).PassStart);
}

TEST(PassLookup, JsonLinesLogAndSqliteTableAnswerAlike) {
  QTemporaryDir dir;
  TUnitRecord failed = Pass();
  failed.Identification[6] = 99;
  failed.Outcome = QStringLiteral("step_failed");
  failed.ExitStatus = 1;
  const TUnitRecord records[] = {failed, Pass()};

  const QString lines = dir.filePath(QStringLiteral("units.jsonl"));
  {
    QFile f(lines);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a record\n");
    for (const TUnitRecord& r : records) f.write(UnitLogLine(r));
  }
  TPassedBoards passes;
  QString error;
  ASSERT_TRUE(ReadPassedBoards(lines, &passes, &error)) << error.toStdString();
  const QString sqlite = dir.filePath(QStringLiteral("units.sqlite"));
  TUnitDatabase db;
  ASSERT_TRUE(db.Open(sqlite, QStringLiteral("line 1"), &error)) << error.toStdString();
  for (const TUnitRecord& r : records) ASSERT_TRUE(db.Append(r, &error)) << error.toStdString();

  TBoardKey failedKey = Key();
  failedKey.SerialNo = 99;
  TBoardKey unknown = Key();
  unknown.SerialNo = 5;
  const QString start = UnitRecordJson(Pass()).value(QStringLiteral("start")).toString();
  for (const TPassLookup& found : {passes.Find(Key()), db.FindPass(Key())}) {
    EXPECT_FALSE(found.Failed()) << found.Error.toStdString();
    EXPECT_EQ(found.PassStart, start);
  }
  for (const TBoardKey& key : {failedKey, unknown}) {
    EXPECT_FALSE(passes.Find(key).PassStart);
    EXPECT_FALSE(db.FindPass(key).PassStart);
  }
  db.Close();
  EXPECT_TRUE(db.FindPass(Key()).Failed()) << "a closed log answers nothing";

  // A new log has no passes yet; a stream cannot be read back.
  TPassedBoards none;
  EXPECT_TRUE(ReadPassedBoards(dir.filePath(QStringLiteral("new.jsonl")), &none, &error));
  EXPECT_EQ(none.Count(), 0);
  EXPECT_FALSE(ReadPassedBoards(QStringLiteral("/dev/null"), &none, &error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
