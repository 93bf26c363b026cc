// Identification, acceptance and the bootloader check of the main window.

#include <ostream>

#include "Appfixture.h"
#include "Deviceprofile.h"
#include "Memsection.h"

namespace {

struct CheckDeviceCase {
  const char* Name;
  std::map<std::string, std::string> Profile;
  const char* Message;
  TConnectionState State;
  const char* Status;
};

void PrintTo(const CheckDeviceCase& c, std::ostream* os) { *os << c.Name; }

class CheckDeviceTest : public AppFixture, public ::testing::WithParamInterface<CheckDeviceCase> {};

// The port search accepts the device with the matching profile; the main
// window then judges it against the profile the case gives.
TEST_P(CheckDeviceTest, RejectionShowsItsMessageOnceAndSetsTheState) {
  const CheckDeviceCase& p = GetParam();
  StartDevice();
  WriteSetup("");
  CreateForms();
  Activate();
  ASSERT_EQ(Main().GetState(), csConnecting);
  WriteSetup("", p.Profile);
  ReadDeviceProfile(TempPath("setup.ini").toStdString());

  ASSERT_TRUE(WaitUntil([&] { return MainView.HasMessage(p.Message); })) << p.Message;
  EXPECT_EQ(Main().GetState(), p.State);
  // Behind the warning, each word the profile set and the device does not have.
  const QString details = MainView.Messages.front().Details;
  EXPECT_TRUE(details.startsWith("Port: " + QString::fromStdString(Device->SlavePath()))) << details.toStdString();
  EXPECT_EQ(details.count("(register "), static_cast<int>(p.Profile.size())) << details.toStdString();
  for (const auto& [key, value] : p.Profile)
    EXPECT_TRUE(details.contains(QString::fromStdString(key) + " (register ")) << details.toStdString();
  ASSERT_TRUE(WaitUntil([&] { return MainView.StatusTexts[0] == p.Status; })) << MainView.StatusTexts[0].toStdString();
  // Polling goes on, but the answers are not judged again.
  const uint64_t reads = Device->Counters().BootFlagReads;
  ASSERT_TRUE(WaitUntil([&] { return Device->Counters().BootFlagReads >= reads + 2; }));
  EXPECT_EQ(MainView.CountMessages(p.Message), 1);
  EXPECT_EQ(MainView.Messages.size(), 1u);
  EXPECT_TRUE(Main().ModbusConnection1()->Connected());
  EXPECT_EQ(MainView.Caption("Button1"), "Disconnect");
  EXPECT_FALSE(MainView.IsEnabled("ButtonWrite"));
}

INSTANTIATE_TEST_SUITE_P(
    Groups, CheckDeviceTest,
    ::testing::Values(
        CheckDeviceCase{"VendorId", {{"VendorId", "1"}}, "Unknown Device", csUnknownDevice, "Unknown device"},
        CheckDeviceCase{"VendorAndDate",
                        {{"VendorId", "1"}, {"Date0", "1999"}},
                        "Unknown Device",
                        csUnknownDevice,
                        "Unknown device"},
        CheckDeviceCase{"Version", {{"Version", "0x0900"}}, "Unsupported Device", csUnknownDevice, "Unknown device"},
        CheckDeviceCase{"BootRevision",
                        {{"BootRevision", "0x0100"}},
                        "The bootloader in the device is unsupported.\n Please, check for application updates",
                        csDisconnected,
                        "Disconnected"},
        CheckDeviceCase{"Date",
                        {{"Date1", "7"}},
                        "Unknown error.\n Please, check for application updates",
                        csDisconnected,
                        "Disconnected"}),
    [](const auto& info) { return std::string(info.param.Name); });

class HandshakeTest : public AppFixture {};

TEST_F(HandshakeTest, DeviceOutsideItsBootloaderStaysConnectingUntilTheFlagTurnsOne) {
  TDeviceFaults faults;
  faults.BootFlagZeroPolls = 3;
  StartDevice(SmallDevice(), faults);
  WriteSetup("");
  CreateForms();
  Activate();
  ASSERT_TRUE(WaitUntil([&] { return Main().GetState() == csConnected; }));
  // Three polls saw flag 0 and changed nothing: the window stayed in
  // "Connecting..." (which it was in before the first tick, so no status
  // text was written) until the poll that saw 1.
  EXPECT_GE(Device->Counters().BootFlagReads, 4u);
  EXPECT_EQ(MainView.StatusHistory, std::vector<QString>{"Connected"});
  EXPECT_TRUE(MainView.Messages.empty());  // no firmware file: the file dialog, no message
  EXPECT_EQ(MainView.DialogsOpened, 1);
}

struct VersionCase {
  const char* Name;
  int Version;
  bool Accepted;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.Name; }

class BootloaderVersionTest : public AppFixture, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(BootloaderVersionTest, VersionAboveTenIsRefused) {
  TDeviceFaults faults;
  faults.BootloaderVersion = GetParam().Version;
  StartDevice(SmallDevice(), faults);
  WriteSetup(WriteHexFile("firmware.hex", {{0x0000, std::vector<uint8_t>(16, 0x5A)}}));
  CreateForms();
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitRunEnded());
  const bool refused = MainView.HasMessage("The current quarnel version not supported this device");
  EXPECT_EQ(refused, !GetParam().Accepted);
  EXPECT_EQ(Outcomes.back(), GetParam().Accepted ? TRunOutcome::Succeeded : TRunOutcome::BootloaderRefused);
  EXPECT_EQ(Device->Counters().PagesProgrammed, GetParam().Accepted ? 1u : 0u);
  EXPECT_EQ(Main().BootloaderVersion(), GetParam().Version);
  // Write, disabled at the press, is back whether the run was refused or ran.
  EXPECT_TRUE(MainView.IsEnabled("ButtonWrite"));
}

INSTANTIATE_TEST_SUITE_P(Versions, BootloaderVersionTest,
                         ::testing::Values(VersionCase{"Ten", 10, true}, VersionCase{"Eleven", 11, false},
                                           VersionCase{"Highest", 65535, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(HandshakeTest, ConfiguredFirmwareFileIsOfferedAndNoLeavesTheWindowIdle) {
  StartDevice();
  WriteSetup(WriteHexFile("firmware.hex", {{0x0000, std::vector<uint8_t>(16, 0x11)}}));
  StartUpdateAnswer = TModalResult::mrNo;
  CreateForms();
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitUntil([&] { return MainView.HasMessage("Do you want to start update device?"); }));
  EXPECT_EQ(Main().HexFileName(), TempPath("firmware.hex"));
  EXPECT_EQ(MainView.StatusTexts[1], "");  // the file panel is not updated on this path
  EXPECT_EQ(MainView.DialogsOpened, 0);
  RunEventsFor(1200);
  EXPECT_EQ(Device->Counters().PagesProgrammed, 0u);
  EXPECT_TRUE(Outcomes.empty());
}

TEST_F(HandshakeTest, MissingFirmwareFileOpensTheFileDialog) {
  StartDevice();
  WriteSetup(TempPath("not-there.hex"));
  MainView.DialogResult = TempPath("chosen.hex");
  CreateForms();
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitUntil([&] { return MainView.DialogsOpened == 1; }));
  EXPECT_FALSE(MainView.HasMessage("Do you want to start update device?"));
  EXPECT_EQ(Main().HexFileName(), TempPath("chosen.hex"));
  EXPECT_EQ(MainView.StatusTexts[1], TempPath("chosen.hex"));
}

TEST_F(HandshakeTest, GotoAppAndEraseAllWriteTheirRegistersOnlyWhenConnected) {
  StartDevice();
  WriteSetup("");
  CreateForms();
  Main().StartApplicationClick();  // not connected: nothing
  Main().EraseAllClick();
  ConnectAndWaitAccepted();
  ASSERT_TRUE(
      WaitUntil([&] { return !MainView.Caption("Label1").isEmpty() && Main().EepromSection()->PageCount == 8; }));
  RunEventsFor(200);
  ClearRequests();
  Main().EraseAllClick();
  Main().StartApplicationClick();
  ASSERT_TRUE(WaitUntil([&] { return Device->Counters().ApplicationStarted; }));
  const auto tokens = RequestTokens();
  EXPECT_EQ(tokens, (std::vector<std::string>{"W20558x1", "W14x1"}));
  EXPECT_EQ(Device->Counters().FlashErases, 1u);
  EXPECT_TRUE(MainView.Messages.empty());
}

TEST_F(HandshakeTest, DirectCommandsReportTheirAcknowledgement) {
  StartDevice();
  WriteSetup("");
  CreateForms();
  std::vector<std::pair<uint16_t, bool>> done;
  QObject::connect(&Main(), &TMainForm::DirectCommandDone,
                   [&](uint16_t reg, bool acknowledged) { done.emplace_back(reg, acknowledged); });
  ConnectAndWaitAccepted();
  Main().EraseAllClick();
  Main().StartApplicationClick();
  ASSERT_TRUE(WaitUntil([&] { return done.size() == 2; }));
  EXPECT_EQ(done, (std::vector<std::pair<uint16_t, bool>>{{20558, true}, {14, true}}));
  // A device that has gone: the window's message, and the command is not acknowledged.
  Device.reset();
  Main().StartApplicationClick();
  ASSERT_TRUE(WaitUntil([&] { return done.size() == 3; }, 60000));
  EXPECT_EQ(done.back(), (std::pair<uint16_t, bool>{14, false}));
  EXPECT_TRUE(MainView.HasMessage("Device not respond"));
}

struct PollAtOnceCase {
  const char* Name;
  bool AtOnce;
  bool PolledAsTheLinkOpens;  // the main link holds the poll as ConnectDevice returns
};

void PrintTo(const PollAtOnceCase& c, std::ostream* os) { *os << c.Name; }

class PollAtOnceTest : public AppFixture, public ::testing::WithParamInterface<PollAtOnceCase> {};

// The first poll is queued before ConnectDevice returns, or with the status
// timer's next tick; either way the device is accepted.
TEST_P(PollAtOnceTest, FirstPollAsTheLinkOpens) {
  StartDevice();
  WriteSetup("");
  CreateForms();
  Main().SetPollAtOnce(GetParam().AtOnce);
  ClearRequests();
  Main().ConnectDevice();
  ASSERT_EQ(Main().GetState(), csConnecting);
  TModbusConnection* link = Main().ModbusConnection1();
  EXPECT_EQ(link->CountPendingTransactions(Main().DeviceClient()) > 0 || link->TransactionInFlight(),
            GetParam().PolledAsTheLinkOpens);
  ASSERT_TRUE(WaitUntil([&] { return Main().GetState() == csConnected; }));
}

INSTANTIATE_TEST_SUITE_P(Cases, PollAtOnceTest,
                         ::testing::Values(PollAtOnceCase{"AtOnce", true, true},
                                           PollAtOnceCase{"WithTheNextTick", false, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(HandshakeTest, AddressComboSetsTheServerAddressOfTheFirstClient) {
  StartDevice();
  WriteSetup("");
  CreateForms();
  ASSERT_EQ(MainView.Items["ComboBox1"].size(), 248);
  EXPECT_EQ(MainView.Items["ComboBox1"].front(), "0x00");
  EXPECT_EQ(MainView.Items["ComboBox1"].back(), "0xF7");
  EXPECT_EQ(Main().DeviceClient()->ServerAddress(), 247);
  Main().ServerAddressChange(16);
  EXPECT_EQ(Main().DeviceClient()->ServerAddress(), 16);
  EXPECT_EQ(Main().PollClient()->ServerAddress(), 247);
}

}  // namespace
