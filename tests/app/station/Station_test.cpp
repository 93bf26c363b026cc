// The station's logic headless, through its view interface with a recording
// view: simulated devices on their own terminals, one bay each, a failure on
// one adapter leaving the others alone, board after board by the silence in
// between, a stop that ends the runs under way, an unwritable log.

#include "Station.h"

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>

#include "Appfixture.h"
#include "Devicestation.h"
#include "Profilebridge.h"
#include "Stationbay.h"

namespace {

// Records what a front end would show.
class TRecordingStationView : public IStationView {
 public:
  void BayAdded(int bay, const TBayDisplay& d) override { Bays[bay] = d; }
  void BayChanged(int bay, const TBayDisplay& d) override {
    Bays[bay] = d;
    if (d.Step >= 0) {
      Stepping = true;
      Progress[{bay, d.Step}].push_back({d.Page, d.Pages});
    }
  }
  void BayRemoved(int bay, const QString&) override { Bays.erase(bay); }
  void UnitFinished(int bay, const TUnitRecord& r) override { Units.push_back({bay, r}); }
  void Note(const QString& text) override { Notes << text; }

  std::map<int, TBayDisplay> Bays;
  std::vector<std::pair<int, TUnitRecord>> Units;
  QStringList Notes;
  bool Stepping = false;
  // (pages sent, pages to send) as each bay's step showed them, in order.
  std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> Progress;
};

TStationSettings Settings(const QString& hex, bool loop) {
  TStationSettings s;
  s.HexFile = hex;
  s.Firmware = DescribeFirmwareFile(hex);
  s.Loop = loop;
  s.SettleSeconds = 0.3;
  return s;
}

class StationTest : public AppFixture {
 protected:
  void StartDevices(std::vector<TDeviceSetup> setups) {
    Devices = std::make_unique<TDeviceStation>(std::move(setups));
    std::string error;
    ASSERT_TRUE(Devices->Start(&error)) << error;
    std::vector<std::string> paths;
    for (size_t i = 0; i < Devices->Count(); ++i) paths.push_back(Devices->Device(i).SlavePath());
    Ports = std::make_unique<quarnel_test::ScopedPorts>(paths);
    Hex = WriteHexFile("fw.hex", {{0x0000, std::vector<uint8_t>(300, 0x5A)}, {0x00810000, {1, 2, 3}}});
    WriteSetup(Hex);
    ReadProfile(TempPath("setup.ini"));
    SetProfileFirmwareFile(Hex);
  }
  static TDeviceSetup Good(uint16_t serial) {
    TDeviceSetup s;
    s.Config = SmallDevice();
    s.Config.Identification[kSerialNoWord] = serial;
    return s;
  }
  void TearDown() override {
    Station.reset();
    if (Devices) Devices->Stop();
    AppFixture::TearDown();
  }
  const TUnitRecord* RecordOf(size_t device) const {
    const QString port = QString::fromStdString(Devices->Device(device).SlavePath());
    for (const auto& [bay, r] : View.Units)
      if (r.Port == port) return &r;
    return nullptr;
  }

  QString Hex;
  std::unique_ptr<TDeviceStation> Devices;
  TRecordingStationView View;
  std::unique_ptr<TStation> Station;
  bool Ended = false;

  void StartStation(const TStationSettings& settings) {
    Station = std::make_unique<TStation>(settings, &View);
    QObject::connect(Station.get(), &TStation::Ended, [this] { Ended = true; });
    Station->Start();
  }
};

TEST_F(StationTest, EachAdapterRunsAloneAndAFailureDisturbsNoOther) {
  TDeviceSetup mismatching = Good(2);
  mismatching.Config.Identification[0] = 0x0BAD;
  TDeviceSetup failingVerify = Good(3);
  failingVerify.Faults.FailFlashVerify = true;
  StartDevices({Good(1), mismatching, failingVerify, Good(4)});
  StartStation(Settings(Hex, false));
  ASSERT_TRUE(WaitUntil([this] { return Ended; }, 120000));

  ASSERT_EQ(View.Units.size(), 4u);
  struct Expected {
    size_t Device;
    const char* Outcome;
    int Status;
    std::array<QString, 4> Results;
  };
  const Expected table[] = {
      {0, "succeeded", 0, {"OK", "OK", "OK", "OK"}},
      {1, "mismatch", 3, {"---", "---", "---", "---"}},
      {2, "step_failed", 1, {"OK", "OK", "FALSE", "OK"}},
      {3, "succeeded", 0, {"OK", "OK", "OK", "OK"}},
  };
  for (const Expected& e : table) {
    const TUnitRecord* r = RecordOf(e.Device);
    ASSERT_NE(r, nullptr) << "device " << e.Device;
    EXPECT_EQ(r->Outcome.toStdString(), e.Outcome) << "device " << e.Device;
    EXPECT_EQ(r->ExitStatus, e.Status) << "device " << e.Device;
    EXPECT_EQ(r->Results, e.Results) << "device " << e.Device;
    EXPECT_EQ(r->Identification[kSerialNoWord], e.Device + 1) << "each board's own serial number";
  }
  EXPECT_EQ(RecordOf(1)->Message, QStringLiteral("Unknown Device"));
  EXPECT_EQ(Devices->Device(1).Counters().PagesProgrammed, 0u) << "the mismatching board is left alone";
  for (size_t good : {0u, 3u}) {
    const std::vector<uint8_t> flash = Devices->Device(good).Flash();
    EXPECT_TRUE(std::all_of(flash.begin(), flash.begin() + 300, [](uint8_t b) { return b == 0x5A; }));
  }
  EXPECT_EQ(Station->Passed(), 2);
  EXPECT_EQ(Station->Failed(), 2);
  int passedTiles = 0;
  for (const auto& [bay, d] : View.Bays) passedTiles += d.Verdict == TBayVerdict::Passed;
  EXPECT_EQ(passedTiles, 2);
}

TEST_F(StationTest, LoopFlashesANewBoardOnceAndNeverOneThatStays) {
  StartDevices({Good(10)});
  StartStation(Settings(Hex, true));
  ASSERT_TRUE(WaitUntil([this] { return View.Units.size() == 1; }, 60000));
  // The board stays: many polls later it is still the one board.
  const uint64_t framesBefore = Devices->Device(0).Counters().FramesIn;
  ASSERT_TRUE(WaitUntil([&] { return Devices->Device(0).Counters().FramesIn >= framesBefore + 8; }, 60000));
  EXPECT_EQ(View.Units.size(), 1u);

  // Swapped for the next: silent longer than the settling time, then flashed once.
  Devices->Swap(0, std::chrono::milliseconds(1500));
  ASSERT_TRUE(WaitUntil([this] { return View.Units.size() == 2; }, 60000));
  EXPECT_EQ(View.Units[1].second.Identification[kSerialNoWord], 11);
  EXPECT_TRUE(View.Units[1].second.Passed());
  const auto boards = Devices->Device(0).Boards();
  ASSERT_EQ(boards.size(), 2u);
  EXPECT_EQ(boards[0].Counters.PagesProgrammed, boards[1].Counters.PagesProgrammed) << "each board written once";

  // A short silence, as in a reset, is the same board.
  const uint64_t programmed = Devices->Device(0).Counters().PagesProgrammed;
  Devices->Device(0).UpdateFaults([](TDeviceFaults& f) { f.NeverAnswer = true; });
  const uint64_t silentFrom = Devices->Device(0).Counters().DroppedRequests;
  ASSERT_TRUE(WaitUntil([&] { return Devices->Device(0).Counters().DroppedRequests > silentFrom; }, 60000));
  Devices->Device(0).UpdateFaults([](TDeviceFaults& f) { f.NeverAnswer = false; });
  const uint64_t framesAfter = Devices->Device(0).Counters().FramesIn;
  ASSERT_TRUE(WaitUntil([&] { return Devices->Device(0).Counters().FramesIn >= framesAfter + 8; }, 60000));
  EXPECT_EQ(View.Units.size(), 2u);
  EXPECT_EQ(Devices->Device(0).Counters().PagesProgrammed, programmed);
  Station->Stop();
  EXPECT_TRUE(Ended);
}

// A bay's progress counts the pages that travel: flash pages 0 and 1 of 16
// and EEPROM page 0 of 8 hold data.
TEST_F(StationTest, ABaysProgressCountsThePagesThatTravel) {
  StartDevices({Good(40)});
  StartStation(Settings(Hex, false));
  ASSERT_TRUE(WaitUntil([this] { return Ended; }, 60000));
  const int pagesToSend[4] = {2, 1, 2, 1};
  for (int step = 0; step < 4; ++step) {
    const auto& shown = View.Progress[{0, step}];
    ASSERT_FALSE(shown.empty()) << "step " << step;
    EXPECT_EQ(shown.back(), std::make_pair(pagesToSend[step], pagesToSend[step])) << "step " << step;
    for (const auto& [sent, toSend] : shown) {
      EXPECT_EQ(toSend, pagesToSend[step]) << "step " << step;
      EXPECT_LE(sent, toSend) << "step " << step;
    }
  }
}

TEST_F(StationTest, StopEndsTheRunUnderWayAndRecordsIt) {
  TDeviceSetup slow = Good(20);
  slow.Config.LineTiming = true;
  slow.Config.PageProgramMs = 50;
  StartDevices({slow});
  StartStation(Settings(Hex, true));
  ASSERT_TRUE(WaitUntil([this] { return View.Stepping; }, 60000));
  Station->Stop();
  ASSERT_TRUE(Ended);
  ASSERT_EQ(View.Units.size(), 1u);
  EXPECT_EQ(View.Units[0].second.Outcome, QStringLiteral("interrupted"));
  EXPECT_FALSE(View.Units[0].second.Passed());
  EXPECT_FALSE(Station->Bay(0)->Busy());
}

TEST_F(StationTest, AnUnwritableLogStopsTheStationAfterTheBoardItCouldNotRecord) {
  StartDevices({Good(30), Good(31)});
  TStation station(Settings(Hex, true), &View);
  QString error;
  ASSERT_TRUE(station.OpenLog(QStringLiteral("/dev/full"), &error));
  bool ended = false;
  QObject::connect(&station, &TStation::Ended, [&] { ended = true; });
  station.Start();
  ASSERT_TRUE(WaitUntil([&] { return ended; }, 60000));
  EXPECT_FALSE(station.LogError().isEmpty());
  const size_t units = View.Units.size();
  EXPECT_GE(units, 1u);
  // Nothing starts after the stop: a new board put in is not written.
  Devices->Swap(0, std::chrono::milliseconds(0));
  WaitUntil([] { return false; }, 1500);  // a while for anything that would come
  EXPECT_EQ(View.Units.size(), units);
  EXPECT_EQ(Devices->Device(0).Counters().PagesProgrammed, 0u);
}

}  // namespace

namespace {

// A file with data past the small device's 4 KiB of flash: the bay answers
// the question as the station was set, and the board's record says why.
TEST_F(StationTest, AFileWithDataNoMemoryTakesIsRefusedUnlessAllowed) {
  StartDevices({Good(40), Good(41)});
  const QString partly = WriteHexFile("partly.hex", {{0x0000, Pattern(32, 1)}, {0x1000, Pattern(16, 2)}});
  for (const bool allowed : {false, true}) {
    SCOPED_TRACE(allowed ? "allowed" : "refused");
    View.Units.clear();
    Ended = false;
    TStationSettings settings = Settings(partly, false);
    settings.AllowUnwritten = allowed;
    SetProfileFirmwareFile(partly);
    const uint64_t before = Devices->Device(0).Counters().PagesProgrammed;
    StartStation(settings);
    ASSERT_TRUE(WaitUntil([this] { return Ended; }, 120000));
    ASSERT_EQ(View.Units.size(), 2u);
    for (const auto& [bay, r] : View.Units) {
      if (allowed) {
        EXPECT_TRUE(r.Passed()) << r.Outcome.toStdString();
        continue;
      }
      EXPECT_EQ(r.Outcome, QStringLiteral("unwritten_data"));
      EXPECT_EQ(r.ExitStatus, 2);
      EXPECT_EQ(r.MessageId, QStringLiteral("unwritten_data_question"));
      EXPECT_TRUE(r.Message.contains(QStringLiteral("holds 16 bytes that no memory of the device takes")))
          << r.Message.toStdString();
      EXPECT_EQ(r.Results, (std::array<QString, 4>{"---", "---", "---", "---"}));
    }
    if (!allowed) {
      EXPECT_EQ(Devices->Device(0).Counters().PagesProgrammed, before);
    }
    Station.reset();
  }
}

}  // namespace
