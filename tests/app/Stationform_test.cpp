// The station window's logic through its views: Start and Stop, the counts,
// the file check and an unopenable log, with recording views in place of
// the window and its tiles.

#include "Stationform.h"

#include <gtest/gtest.h>

#include "Appfixture.h"
#include "Devicestation.h"
#include "Profilebridge.h"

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
    UseExitStatusTable(&base);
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
  EXPECT_EQ(Window.Caption("LabelCounts"), QStringLiteral("Boards: 2   OK: 2   FAILED: 0"));
  EXPECT_EQ(Window.Caption("LabelStatus"), QStringLiteral("Stopped"));
  EXPECT_TRUE(Window.IsEnabled("ButtonStart"));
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

}  // namespace
