// The station window's logic through its views: Start and Stop, the counts,
// the file check and an unopenable log, with recording views in place of
// the window and its tiles.

#include "Stationform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "Appfixture.h"
#include "Devicestation.h"
#include "Profilebridge.h"
#include "Stationmemory.h"
#include "Unitlog.h"

namespace {

class TTileRecorder : public IStationView {
 public:
  void BayAdded(int bay, const TBayDisplay& d) override { Tiles[bay] = d; }
  void BayChanged(int bay, const TBayDisplay& d) override { Tiles[bay] = d; }
  void BayRemoved(int bay, const QString&) override { Tiles.erase(bay); }
  void UnitFinished(int, const TUnitRecord&) override { ++Units; }
  void Note(const QString&) override {}
  std::map<int, TBayDisplay> Tiles;
  int Units = 0;
};

class StationFormTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    std::vector<TDeviceSetup> setups(2);
    for (auto& s : setups) s.Config = SmallDevice();
    Devices = std::make_unique<TDeviceStation>(setups);
    std::string error;
    ASSERT_TRUE(Devices->Start(&error)) << error;
    Ports = std::make_unique<quarnel_test::ScopedPorts>(
        std::vector<std::string>{Devices->Device(0).SlavePath(), Devices->Device(1).SlavePath()});
    Hex = WriteHexFile("fw.hex", {{0x0000, std::vector<uint8_t>(40, 0x11)}});
    WriteSetup(Hex);
    ReadProfile(TempPath("setup.ini"));
    TStationSettings base;
    Form = std::make_unique<TStationForm>(base);
    Form->SetViews(&Window, &Tiles);
    Form->FormCreate();
  }
  void TearDown() override {
    Form.reset();
    Devices->Stop();
    AppFixture::TearDown();
  }
  TStationChoices Choices(bool loop, const QString& log = QString()) {
    TStationChoices c;
    c.Loop = loop;
    c.LogFile = log;
    return c;
  }

  std::unique_ptr<TDeviceStation> Devices;
  QString Hex;
  TRecordingView Window;
  TTileRecorder Tiles;
  std::unique_ptr<TStationForm> Form;
};

TEST_F(StationFormTest, StartRunsEveryAdapterAndTheCountsFollow) {
  EXPECT_EQ(Window.Caption("LabelFile"), Hex) << "the profile's firmware file is offered";
  EXPECT_TRUE(Window.IsEnabled("ButtonStart"));
  EXPECT_FALSE(Window.IsEnabled("ButtonStop"));
  Form->ButtonStartClick(Choices(false));
  EXPECT_FALSE(Window.IsEnabled("ButtonStart"));
  EXPECT_TRUE(Window.IsEnabled("ButtonStop"));
  ASSERT_TRUE(WaitUntil([this] { return !Form->Running(); }, 60000));
  EXPECT_EQ(Tiles.Units, 2);
  EXPECT_EQ(Tiles.Tiles.size(), 2u);
  for (const auto& [bay, tile] : Tiles.Tiles) EXPECT_EQ(tile.Verdict, TBayVerdict::Passed) << tile.Port.toStdString();
  // One set of counts: the figures.
  EXPECT_EQ(Window.Caption("FigureStarted"), QStringLiteral("2"));
  EXPECT_EQ(Window.Caption("FigurePassed"), QStringLiteral("2"));
  EXPECT_EQ(Window.Caption("FigureFailed"), QStringLiteral("0"));
  EXPECT_EQ(Window.Caption("LabelCounts"), QString()) << "no second set of counts";
  EXPECT_EQ(Window.Caption("LabelStatus"), QStringLiteral("Stopped"));
  EXPECT_TRUE(Window.IsEnabled("ButtonStart"));
}

TEST_F(StationFormTest, TheFiguresAgreeWithTheSummaryOfTheLog) {
  const QString log = TempPath("units.jsonl");
  EXPECT_EQ(Window.Caption("FigureYield"), QStringLiteral("-")) << "no board has ended";
  Form->ButtonStartClick(Choices(false, log));
  ASSERT_TRUE(WaitUntil([this] { return !Form->Running(); }, 60000));
  TUnitLogSummary s;
  QString error;
  ASSERT_TRUE(SummariseUnitLog(log, &s, &error)) << error.toStdString();
  ASSERT_EQ(s.Boards, 2);
  EXPECT_EQ(Window.Caption("FigureStarted"), QStringLiteral("2"));
  EXPECT_EQ(Window.Caption("FigurePassed"), QString::number(s.Passed));
  EXPECT_EQ(Window.Caption("FigureFailed"), QString::number(s.Failed));
  EXPECT_EQ(Window.Caption("FigureYield"), QStringLiteral("100.0 %"));
  EXPECT_EQ(Window.Caption("FigureMean"), QStringLiteral("%1 s").arg(s.MeanSeconds(), 0, 'f', 1));
  ASSERT_GT(s.BoardsPerHour(), 0);
  // The log keeps milliseconds, the window the records themselves: the same
  // in whole boards (a rate that lies near a half may round either way).
  bool whole = false;
  const int rate = Window.Caption("FigureRate").toInt(&whole);
  EXPECT_TRUE(whole) << Window.Caption("FigureRate").toStdString() << " is a whole number of boards";
  EXPECT_LE(std::abs(rate - s.BoardsPerHour()), 1.0) << s.BoardsPerHour();
  EXPECT_EQ(Form->Figures().Boards, s.Boards);
}

TEST_F(StationFormTest, TheChoicesOfAStartAreOfferedAtTheNext) {
  TStationChoices c = Choices(true, TempPath("kept.jsonl"));
  c.SettleSeconds = 0.5;
  c.EraseFirst = true;
  c.VerifyAll = true;
  c.AnyDevice = true;
  c.SkipPassed = true;
  Form->ButtonStartClick(c);
  ASSERT_TRUE(Form->Running());
  Form->ButtonStopClick();
  const TStationChoices kept = RecallStationChoices(TStationChoices());
  EXPECT_EQ(kept.HexFile, Hex);
  EXPECT_EQ(kept.LogFile, TempPath("kept.jsonl"));
  EXPECT_TRUE(kept.Loop);
  EXPECT_DOUBLE_EQ(kept.SettleSeconds, 0.5);
  EXPECT_TRUE(kept.EraseFirst);
  EXPECT_TRUE(kept.VerifyAll);
  EXPECT_TRUE(kept.SkipPassed);
  EXPECT_FALSE(kept.AnyDevice) << "skipping the profile check is chosen afresh each time";

  // A start that is refused (no file) keeps nothing of its choices.
  TStationChoices refused;
  refused.HexFile = TempPath("missing.hex");
  Form->ButtonStartClick(refused);
  EXPECT_EQ(RecallStationChoices(TStationChoices()).HexFile, Hex);
}

TEST_F(StationFormTest, BoardsThatPassedBeforeAreLeftAloneAndCountedApart) {
  const QString log = TempPath("units.jsonl");
  TStationChoices c = Choices(false, log);
  Form->ButtonStartClick(c);
  ASSERT_TRUE(WaitUntil([this] { return !Form->Running(); }, 60000));
  const uint64_t programmed = Devices->Device(0).Counters().PagesProgrammed;
  ASSERT_GT(programmed, 0u);

  c.SkipPassed = true;
  Form->ButtonStartClick(c);
  ASSERT_TRUE(WaitUntil([this] { return !Form->Running(); }, 60000));
  ASSERT_EQ(Tiles.Tiles.size(), 2u);
  for (const auto& [bay, tile] : Tiles.Tiles) {
    EXPECT_EQ(tile.Verdict, TBayVerdict::AlreadyWritten) << tile.Port.toStdString();
    EXPECT_EQ(tile.State, QStringLiteral("already written"));
  }
  EXPECT_EQ(Devices->Device(0).Counters().PagesProgrammed, programmed) << "no page is written again";
  EXPECT_EQ(Window.Caption("FigureWritten"), QStringLiteral("2"));
  EXPECT_EQ(Window.Caption("FigureStarted"), QStringLiteral("0"));
  EXPECT_EQ(Window.Caption("FigurePassed"), QStringLiteral("0"));

  // Without a log there is nothing to look the boards up in.
  c.LogFile.clear();
  Form->ButtonStartClick(c);
  EXPECT_FALSE(Form->Running());
  EXPECT_TRUE(Window.HasMessage(
      QStringLiteral("Skip boards already written: it needs a log file to look the boards up in")));
}

TEST_F(StationFormTest, StopEndsALoopAndStartBeginsAnew) {
  Form->ButtonStartClick(Choices(true));
  ASSERT_TRUE(WaitUntil([this] { return Tiles.Units == 2; }, 60000));
  EXPECT_TRUE(Form->Running());
  Form->ButtonStopClick();
  EXPECT_FALSE(Form->Running());
  EXPECT_TRUE(Window.IsEnabled("ButtonStart"));
  // A new station: the boards still in the fixture are new to it.
  Form->ButtonStartClick(Choices(false));
  ASSERT_TRUE(WaitUntil([this] { return !Form->Running(); }, 60000));
  EXPECT_EQ(Tiles.Units, 4);
}

TEST_F(StationFormTest, AMissingFileOrAnUnopenableLogStartsNothing) {
  TStationChoices missing = Choices(false);
  missing.HexFile = TempPath("none.hex");
  Form->ButtonStartClick(missing);
  EXPECT_FALSE(Form->Running());
  EXPECT_TRUE(Window.HasMessage(TMessageId::NoFileSelected));

  TStationChoices badLog = Choices(false, TempPath("no-such-folder/units.jsonl"));
  badLog.HexFile = Hex;
  Form->ButtonStartClick(badLog);
  EXPECT_FALSE(Form->Running());
  ASSERT_FALSE(Window.Messages.empty());
  EXPECT_TRUE(Window.Messages.back().Text.contains(QStringLiteral("cannot open the log")));
  EXPECT_EQ(Tiles.Units, 0);
  EXPECT_EQ(Devices->Device(0).Counters().FramesIn, 0u) << "no port was touched";
}

// Profiles a station must not start on: (name, setup.ini text or null for
// none, "/" for a directory in its place, a line the box lists).
struct RefusedProfile {
  const char* Name;
  const char* Setup;
  const char* Finding;
};

void PrintTo(const RefusedProfile& row, std::ostream* os) { *os << row.Name; }

class StationProfile : public StationFormTest, public ::testing::WithParamInterface<RefusedProfile> {
 protected:
  void SetUp() override {
    StationFormTest::SetUp();
    QFile::remove(TempPath("setup.ini"));
    if (GetParam().Setup && std::string(GetParam().Setup) == "/")
      ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("setup.ini")));
    else if (GetParam().Setup && std::string(GetParam().Setup) == "|")
      ASSERT_EQ(::mkfifo(TempPath("setup.ini").toLocal8Bit().constData(), 0600), 0);
    else if (GetParam().Setup)
      WriteTextFile("setup.ini", GetParam().Setup);
    ReadProfile(TempPath("setup.ini"));
    TStationSettings base;
    Form = std::make_unique<TStationForm>(base);
    Window.Messages.clear();
    Form->SetViews(&Window, &Tiles);
    Form->FormCreate();
  }
  TStationChoices WithFile(bool anyDevice) {
    TStationChoices c = Choices(false);
    c.HexFile = Hex;
    c.AnyDevice = anyDevice;
    return c;
  }
};

TEST_P(StationProfile, StartWaitsForAnyDevice) {
  EXPECT_FALSE(Window.IsEnabled("ButtonStart"));
  EXPECT_TRUE(Window.Caption("LabelStatus").startsWith(QStringLiteral("Stopped: the device profile")));
  Form->FormShow();
  Form->FormShow();  // shown once
  ASSERT_EQ(Window.CountMessages(TMessageId::StationProfileRefused), 1);
  const TRecordedMessage& box = Window.Messages.back();
  EXPECT_EQ(box.Icon, TMsgIcon::Warning);
  EXPECT_TRUE(box.Text.startsWith(QStringLiteral("The device profile %1 has problems:\n").arg(TempPath("setup.ini"))))
      << box.Text.toStdString();
  EXPECT_TRUE(box.Text.contains(QStringLiteral("\n%1\n").arg(QString::fromUtf8(GetParam().Finding))))
      << box.Text.toStdString();

  Form->ButtonStartClick(WithFile(false));  // any other way in than the closed button
  EXPECT_FALSE(Form->Running());
  EXPECT_EQ(Devices->Device(0).Counters().FramesIn, 0u) << "no port was touched";

  Form->CheckAnyDeviceClick(true);
  EXPECT_TRUE(Window.IsEnabled("ButtonStart"));
  EXPECT_EQ(Window.Caption("LabelStatus"), QStringLiteral("Stopped"));
  Form->CheckAnyDeviceClick(false);
  EXPECT_FALSE(Window.IsEnabled("ButtonStart"));

  Form->ButtonStartClick(WithFile(true));
  EXPECT_TRUE(Form->Running());
  ASSERT_TRUE(WaitUntil([this] { return !Form->Running(); }, 60000));
  EXPECT_EQ(Form->Station()->Passed(), 2) << "with Any device every board is written";
  EXPECT_TRUE(Window.IsEnabled("ButtonStart"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, StationProfile,
    ::testing::Values(
        RefusedProfile{"misspelt section", "[Supported devce]\nVendorId=0x1111\n",
                       "line 1: no section [Supported devce]; did you mean [Supported device]?"},
        RefusedProfile{"misspelt key", "[Supported device]\nVendorld=0x1111\n",
                       "line 2: no key Vendorld in [Supported device]; did you mean VendorId?"},
        RefusedProfile{"no profile", nullptr, "no such file: without a profile every device that answers is accepted"},
        RefusedProfile{"unreadable", "/",
                       "not a regular file: it reads as a missing file, which accepts every device that answers"},
        RefusedProfile{"a named pipe", "|",
                       "not a regular file: it reads as a missing file, which accepts every device that answers"},
        RefusedProfile{"empty", "",
                       "[Supported device] gives no identification word to compare (every value is 0 or missing): "
                       "every device that answers is accepted"},
        RefusedProfile{"only zeros", "[Device]\nDevice name=Board\n[Supported device]\nVendorId=0\n",
                       "[Supported device] gives no identification word to compare (every value is 0 or missing): "
                       "every device that answers is accepted"},
        RefusedProfile{"a value past 16 bits", "[Supported device]\nVendorId=0x10000\n",
                       "line 2: [Supported device] VendorId=0x10000 does not fit a 16-bit word (0 to 65535): it "
                       "reads as its low 16 bits, 0x0000, so VendorId now accepts any value"}));

TEST_F(StationFormTest, ASoundProfileShowsNoBox) {
  Form->FormShow();
  EXPECT_TRUE(Form->ProfileFindings().isEmpty());
  EXPECT_FALSE(Window.HasMessage(TMessageId::StationProfileRefused));
  EXPECT_TRUE(Window.IsEnabled("ButtonStart"));
}

TEST_F(StationFormTest, TheEraseAndVerifyCheckBoxesReachEveryBoard) {
  // Boards holding old firmware everywhere the file is blank.
  const auto holdOldFirmware = [this] {
    for (int i = 0; i < 2; ++i)
      Devices->Device(i).WithModel(
          [](TDeviceModel& m) { std::fill(m.MutableFlash().begin(), m.MutableFlash().end(), 0x5A); });
  };
  holdOldFirmware();
  TStationChoices verifyOnly = Choices(false);
  verifyOnly.VerifyAll = true;
  Form->ButtonStartClick(verifyOnly);
  ASSERT_TRUE(WaitUntil([this] { return !Form->Running(); }, 60000));
  for (const auto& [bay, tile] : Tiles.Tiles) EXPECT_EQ(tile.Verdict, TBayVerdict::Failed) << tile.Port.toStdString();

  holdOldFirmware();
  TStationChoices both = verifyOnly;
  both.EraseFirst = true;
  Form->ButtonStartClick(both);
  ASSERT_TRUE(WaitUntil([this] { return !Form->Running(); }, 60000));
  EXPECT_EQ(Tiles.Units, 4);
  for (const auto& [bay, tile] : Tiles.Tiles) EXPECT_EQ(tile.Verdict, TBayVerdict::Passed) << tile.Port.toStdString();
  std::vector<uint8_t> image(SmallDevice().Flash.SizeBytes(), 0xFF);
  std::fill(image.begin(), image.begin() + 40, 0x11);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Devices->Device(i).Flash(), image) << "board " << i;
}

}  // namespace
