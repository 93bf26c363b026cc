// The station window's serial-number and log settings, headless: kept and
// recalled whole (a log URL's password never), refused before Start with
// the command line's own messages, and a counter's numbers reaching the
// boards.

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>

#include "Appfixture.h"
#include "Profilebridge.h"
#include "Stationform.h"
#include "Stationmemory.h"

namespace {

class TNoTiles : public IStationView {
 public:
  void BayAdded(int, const TBayDisplay& d) override { Last = d; }
  void BayChanged(int, const TBayDisplay& d) override { Last = d; }
  void BayRemoved(int, const QString&) override {}
  void UnitFinished(int, const TUnitRecord& r) override { Records.push_back(r); }
  void Note(const QString&) override {}
  TBayDisplay Last;
  std::vector<TUnitRecord> Records;
};

// The station window's group of the settings file.
struct KeptSettings : QSettings {
  KeptSettings()
      : QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("quarnel"), QStringLiteral("quarnel")) {
    beginGroup(QStringLiteral("station"));
  }
};

void ClearKept() {
  QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("quarnel"), QStringLiteral("quarnel"));
  s.remove(QStringLiteral("station"));
}

TEST(StationChoicesKept, EverySerialAndLogSettingComesBackAndAPasswordNever) {
  ClearKept();
  TStationChoices c;
  c.LogKind = TLogKind::Postgres;
  c.LogFile = QStringLiteral("postgresql://line3:s3cret@db.example:5433/units");
  c.Serial.Source = TSerialSourceKind::List;
  c.Serial.Address = QStringLiteral("0x8000");
  c.Serial.Bytes = 6;
  c.Serial.Format = TSerialFormat::Ascii;
  c.Serial.CounterFile = QStringLiteral("/tmp/a counter");
  c.Serial.Start = QStringLiteral("0x1000");
  c.Serial.Step = QStringLiteral("3");
  c.Serial.ListFile = QStringLiteral("/tmp/numbers.txt");
  c.Serial.OverData = true;
  RememberStationChoices(c);
  const TStationChoices back = RecallStationChoices(TStationChoices());
  EXPECT_EQ(back.Serial, c.Serial);
  EXPECT_EQ(back.LogKind, TLogKind::Postgres);
  EXPECT_EQ(back.LogFile, QStringLiteral("postgresql://line3@db.example:5433/units"));
  QFile file(KeptSettings().fileName());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << KeptSettings().fileName().toStdString();
  EXPECT_FALSE(file.readAll().contains("s3cret")) << "the settings file holds no password";

  // Passwords QUrl would read wrongly are kept out all the same.
  for (const char* typed : {"postgresql://line3:p/w#d?x@db.example/units", "postgresql://line3:a@b@db.example/units"}) {
    c.LogFile = QString::fromLatin1(typed);
    RememberStationChoices(c);
    EXPECT_EQ(RecallStationChoices(TStationChoices()).LogFile, QStringLiteral("postgresql://line3@db.example/units"))
        << typed;
  }

  // Each kind and format, one at a time.
  for (TLogKind kind : {TLogKind::JsonLines, TLogKind::Sqlite}) {
    c.LogKind = kind;
    RememberStationChoices(c);
    EXPECT_EQ(RecallStationChoices(TStationChoices()).LogKind, kind);
  }
  for (TSerialFormat format : {TSerialFormat::LittleEndian, TSerialFormat::BigEndian}) {
    c.Serial.Format = format;
    c.Serial.Source = TSerialSourceKind::Counter;
    RememberStationChoices(c);
    EXPECT_EQ(RecallStationChoices(TStationChoices()).Serial, c.Serial);
  }
}

TEST(StationChoicesKept, OlderOrHandEditedSettingsKeepTheirMeaning) {
  struct Case {
    const char* LogFile;
    const char* LogKind;  // null: not in the file, as before the log had a kind
    TLogKind Expected;
  };
  const Case cases[] = {
      {"/var/log/units.jsonl", nullptr, TLogKind::JsonLines},
      {"/var/log/units.sqlite", nullptr, TLogKind::Sqlite},
      {"/var/log/units.db", nullptr, TLogKind::Sqlite},
      {"postgresql://line3@db/units", nullptr, TLogKind::Postgres},
      {"/var/log/units.db", "gibberish", TLogKind::Sqlite},
      {"/var/log/units.txt", "sqlite", TLogKind::Sqlite},
  };
  for (const Case& k : cases) {
    ClearKept();
    KeptSettings s;
    s.setValue(QStringLiteral("log_file"), QString::fromLatin1(k.LogFile));
    if (k.LogKind) s.setValue(QStringLiteral("log_kind"), QString::fromLatin1(k.LogKind));
    s.setValue(QStringLiteral("serial_bytes"), 12);
    s.setValue(QStringLiteral("serial_format"), QStringLiteral("ebcdic"));
    s.setValue(QStringLiteral("serial_source"), QStringLiteral("somewhere"));
    s.sync();
    const TStationChoices back = RecallStationChoices(TStationChoices());
    EXPECT_EQ(back.LogKind, k.Expected) << k.LogFile;
    EXPECT_EQ(back.Serial, TStationSerialChoices()) << "words the window does not know keep the defaults";
  }
  ClearKept();
}

class StationChoicesTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    StartDevice();
    Hex = WriteHexFile("fw.hex", {{0x0000, std::vector<uint8_t>(40, 0x11)}});
    WriteSetup(Hex);
    ReadProfile(TempPath("setup.ini"));
    WriteTextFile("bad.txt", "12\nnot a number\n");
    WriteTextFile("garbage.txt", "hello\n");
    WriteTextFile("one.txt", "7\n");
    WriteTextFile("one.txt.state", "next 1\n");
    ClearKept();
    TStationSettings base;
    Form = std::make_unique<TStationForm>(base);
    Form->SetViews(&Window, &Tiles);
    Form->FormCreate();
  }
  void TearDown() override {
    Form.reset();
    AppFixture::TearDown();
  }
  TStationChoices WithCounter(const QString& address, int bytes, const QString& start) {
    TStationChoices c;
    c.HexFile = Hex;
    c.Serial.Source = TSerialSourceKind::Counter;
    c.Serial.Address = address;
    c.Serial.Bytes = bytes;
    c.Serial.CounterFile = TempPath("c");
    c.Serial.Start = start;
    return c;
  }

  QString Hex;
  TRecordingView Window;
  TNoTiles Tiles;
  std::unique_ptr<TStationForm> Form;
};

// A setting the window refuses: how to make it from good choices, and what
// the box says (as the command line's usage error says it, where it has one).
struct RefusedSetting {
  const char* Name;
  std::function<void(TStationChoices&, const std::function<QString(const char*)>& path)> Make;
  const char* Said;
  TMsgIcon Icon = TMsgIcon::Warning;
};

void PrintTo(const RefusedSetting& row, std::ostream* os) { *os << row.Name; }

class StationRefusedSetting : public StationChoicesTest, public ::testing::WithParamInterface<RefusedSetting> {};

TEST_P(StationRefusedSetting, StartsNothingKeepsNothingAndSaysWhy) {
  TStationChoices c = WithCounter(QStringLiteral("0x80"), 4, QStringLiteral("1"));
  GetParam().Make(c, [this](const char* name) { return TempPath(QString::fromLatin1(name)); });
  Form->ButtonStartClick(c);
  EXPECT_FALSE(Form->Running());
  EXPECT_EQ(Form->Station(), nullptr);
  ASSERT_EQ(Window.Messages.size(), 1u);
  EXPECT_TRUE(Window.Messages.front().Text.contains(QString::fromUtf8(GetParam().Said)))
      << Window.Messages.front().Text.toStdString();
  EXPECT_FALSE(Window.Messages.front().Text.contains(QStringLiteral("s3cret")));
  EXPECT_EQ(Window.Messages.front().Icon, GetParam().Icon);
  EXPECT_FALSE(QFile::exists(TempPath("c"))) << "no counter made";
  EXPECT_TRUE(RecallStationChoices(TStationChoices()).HexFile.isEmpty()) << "nothing kept";
  EXPECT_EQ(Device->Counters().FramesIn, 0u) << "no port was touched";
}

using C = TStationChoices;
using P = const std::function<QString(const char*)>&;
INSTANTIATE_TEST_SUITE_P(
    Window, StationRefusedSetting,
    ::testing::Values(
        RefusedSetting{"NoAddress", [](C& c, P) { c.Serial.Address.clear(); }, "the address \"\" is no 32-bit number"},
        RefusedSetting{"AddressNoNumber", [](C& c, P) { c.Serial.Address = QStringLiteral("0x80g"); },
                       "is no 32-bit number"},
        RefusedSetting{"AsciiTooFewDigits",
                       [](C& c, P) {
                         c.Serial.Format = TSerialFormat::Ascii;
                         c.Serial.Bytes = 2;
                         c.Serial.Start = QStringLiteral("100");
                       },
                       "does not fit in 2 digits"},
        RefusedSetting{"StartTooLarge",
                       [](C& c, P) {
                         c.Serial.Bytes = 1;
                         c.Serial.Start = QStringLiteral("256");
                       },
                       "does not fit in 1 bytes"},
        RefusedSetting{"StartNoNumber", [](C& c, P) { c.Serial.Start = QStringLiteral("-1"); }, "no number"},
        RefusedSetting{"StepZero", [](C& c, P) { c.Serial.Step = QStringLiteral("0"); }, "at least 1"},
        RefusedSetting{"NoCounterFile", [](C& c, P) { c.Serial.CounterFile.clear(); },
                       "File: choose the counter file"},
        RefusedSetting{"NewCounterWithoutStart", [](C& c, P) { c.Serial.Start.clear(); },
                       "does not exist: give the number to start at"},
        RefusedSetting{"CounterIsNoCounter", [](C& c, P p) { c.Serial.CounterFile = p("garbage.txt"); },
                       "is no counter"},
        RefusedSetting{"ListWithABadLine",
                       [](C& c, P p) {
                         c.Serial.Source = TSerialSourceKind::List;
                         c.Serial.ListFile = p("bad.txt");
                       },
                       "line 2"},
        RefusedSetting{"ListUsedUp",
                       [](C& c, P p) {
                         c.Serial.Source = TSerialSourceKind::List;
                         c.Serial.ListFile = p("one.txt");
                       },
                       "used up", TMsgIcon::Error},
        // The log's kind follows its name: a URL must name a database.
        RefusedSetting{"UrlOfAnotherScheme",
                       [](C& c, P) { c.LogFile = QStringLiteral("mysql://line3:s3cret@db/units"); },
                       "Log file: mysql://line3@db/units is a URL, but only a postgresql:// URL names a database"},
        RefusedSetting{"SkipWithoutALog",
                       [](C& c, P) {
                         c.LogFile.clear();
                         c.SkipPassed = true;
                       },
                       "Skip boards already written: it needs a log file"},
        RefusedSetting{"PostgresWithoutDatabase",
                       [](C& c, P) { c.LogFile = QStringLiteral("postgresql://line3:s3cret@db"); },
                       "Log file: The log postgresql://line3@db: expected postgresql://user@host:port/dbname"}),
    [](const ::testing::TestParamInfo<RefusedSetting>& info) { return std::string(info.param.Name); });

TEST_F(StationChoicesTest, ACounterGivesEveryBoardItsNumberAndAnSqliteLogRecordsIt) {
  TStationChoices c = WithCounter(QStringLiteral("0x80"), 4, QStringLiteral("0x01020304"));
  c.Serial.Format = TSerialFormat::BigEndian;
  c.LogKind = TLogKind::Sqlite;
  c.LogFile = TempPath("units.db");
  Form->ButtonStartClick(c);
  ASSERT_TRUE(Form->Running()) << (Window.Messages.empty() ? std::string() : Window.Messages.back().Text.toStdString());
  ASSERT_TRUE(WaitUntil([this] { return !Form->Running(); }, 60000));
  ASSERT_EQ(Tiles.Records.size(), 1u);
  ASSERT_TRUE(Tiles.Records[0].Passed()) << Tiles.Records[0].Message.toStdString();
  ASSERT_TRUE(Tiles.Last.SerialNumber.has_value());
  EXPECT_EQ(*Tiles.Last.SerialNumber, 0x01020304u) << "the tile shows the board's number";
  const std::vector<uint8_t> flash = Device->Flash();
  EXPECT_EQ(std::vector<uint8_t>(flash.begin() + 0x80, flash.begin() + 0x84), (std::vector<uint8_t>{1, 2, 3, 4}));
  TUnitLogSummary s;
  QString error;
  ASSERT_TRUE(SummariseUnitDatabase(TempPath("units.db"), &s, &error)) << error.toStdString();
  EXPECT_EQ(s.Boards, 1);
  EXPECT_EQ(s.SerialNumbers, 1);
  EXPECT_EQ(RecallStationChoices(TStationChoices()).Serial, c.Serial) << "a start keeps what it was made with";
  EXPECT_EQ(RecallStationChoices(TStationChoices()).LogKind, TLogKind::Sqlite);
}

}  // namespace
