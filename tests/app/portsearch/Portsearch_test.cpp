// The port search window: adapters tried in turn, the profile judged, the
// countdown, and what the main window takes from it.

#include <QTimer>
#include <ostream>

#include "Appfixture.h"
#include "Builtinsimulator.h"
#include "Ptypair.h"
#include "Scriptedpeer.h"

namespace {

class PortSearchTest : public AppFixture {};

struct NoDeviceCase {
  const char* Name;
  std::vector<std::string> Ports;
  const char* Detail;  // a line the details area holds
};

void PrintTo(const NoDeviceCase& c, std::ostream* os) { *os << c.Name; }

class NoDeviceTest : public AppFixture, public ::testing::WithParamInterface<NoDeviceCase> {};

TEST_P(NoDeviceTest, NothingToFindShowsTheNotFoundTexts) {
  Ports = std::make_unique<quarnel_test::ScopedPorts>(GetParam().Ports);
  WriteSetup("");
  CreateForms();
  CancelWhenNotFound = false;
  SearchView.OnCaption = [this](const QString& control, const QString& text) {
    if (control == "Button1" && text == "Retry") QTimer::singleShot(0, [this] { SearchView.Close(); });
  };
  Activate();
  EXPECT_EQ(SearchView.Caption("Label2"), "Unable to find the Test board ");
  EXPECT_EQ(SearchView.Caption("Label3"), "Please connect and powerup the Test board ");
  // The headless views report what the labels show.
  EXPECT_EQ(Search().Verdict(), SearchView.Caption("Label2"));
  EXPECT_EQ(Search().Advice(), SearchView.Caption("Label3"));
  EXPECT_EQ(SearchView.Caption("Button1"), "Retry");
  EXPECT_TRUE(SearchView.IsEnabled("Button1"));
  EXPECT_EQ(SearchView.Cursor, TCursor::crDefault);
  EXPECT_TRUE(SearchView.Messages.empty());
  EXPECT_EQ(Main().GetState(), csDisconnected);
  // The details say which profile was read and what each adapter did.
  const QString details = SearchView.Caption("Details");
  EXPECT_TRUE(details.contains("Profile: " + TempPath("setup.ini"))) << details.toStdString();
  EXPECT_TRUE(details.contains(GetParam().Detail)) << details.toStdString();
  // What to check is said only when no adapter was listed at all.
  EXPECT_EQ(details.contains("QUARNEL_PORTS"), GetParam().Ports.empty()) << details.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lists, NoDeviceTest,
                         ::testing::Values(NoDeviceCase{"NoAdapter", {}, "Adapters found: none"},
                                           NoDeviceCase{"AdapterThatCannotBeOpened",
                                                        {"/nonexistent/ttyUSB9"},
                                                        "/nonexistent/ttyUSB9: cannot be opened: "}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PortSearchTest, DeviceOnTheSecondAdapterIsFoundAfterASilentFirstOne) {
  quarnel_test::PtyPair silent;
  quarnel_test::ScriptedPeer peer(silent,
                                  [](const quarnel_test::Bytes&, int) { return quarnel_test::PeerAction::Silence(); });
  StartDevice(SmallDevice(), {}, {silent.SlavePath()});
  WriteSetup("");
  CreateForms();
  int finished = 0;
  QObject::connect(&Search(), &TPortSearchForm::SearchFinished, [&](bool) { ++finished; });
  // A re-activation while the first adapter is probed starts no second search.
  SearchView.OnCaption = [this, base = SearchView.OnCaption](const QString& control, const QString& text) {
    if (base) base(control, text);
    if (control == "Label3" && text == "Searching") QTimer::singleShot(100, [this] { Search().FormActivate(); });
  };
  ConnectAndWaitAccepted();
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(Search().Found());
  EXPECT_EQ(Search().ModbusConnection1()->DeviceId(), 1);
  EXPECT_FALSE(Search().ModbusConnection1()->Connected());
  EXPECT_EQ(Main().ModbusConnection1()->DeviceId(), 1);
  EXPECT_EQ(SearchView.Caption("Label2"), "The Test board is connected. ");
  EXPECT_EQ(Search().Verdict(), SearchView.Caption("Label2"));
  EXPECT_TRUE(Search().Advice().isEmpty());
  EXPECT_GE(peer.Requests().size(), 1u);
  EXPECT_TRUE(SearchView.Messages.empty());
  // The silent adapter is in the journal with the link's three attempts.
  ASSERT_EQ(Search().Journal().size(), 1);
  EXPECT_EQ(Search().Journal()[0], QString::fromStdString(silent.SlavePath()) + ": no reply after 3 attempts");
}

TEST_F(PortSearchTest, NoProfileIsNamedInTheDetails) {
  Ports = std::make_unique<quarnel_test::ScopedPorts>(std::vector<std::string>{});
  CreateForms();  // no setup.ini written
  CancelWhenNotFound = false;
  SearchView.OnCaption = [this](const QString& control, const QString& text) {
    if (control == "Button1" && text == "Retry") QTimer::singleShot(0, [this] { SearchView.Close(); });
  };
  Activate();
  EXPECT_TRUE(SearchView.Caption("Details").startsWith("Profile: none: every device matches"))
      << SearchView.Caption("Details").toStdString();
}

struct MismatchCase {
  const char* Name;
  int Word;           // identification word the profile asks for
  uint16_t Required;  // the value it asks, which only the second device has
  const char* Warning;
  const char* Detail;  // the word's line in the warning's details, up to the device's value
};

void PrintTo(const MismatchCase& c, std::ostream* os) { *os << c.Name; }

class MismatchTest : public AppFixture, public ::testing::WithParamInterface<MismatchCase> {};

TEST_P(MismatchTest, MismatchingDeviceIsReportedAndTheSearchGoesOn) {
  const MismatchCase& p = GetParam();
  StartDevice();
  TDeviceConfig other = SmallDevice();
  other.Identification[static_cast<size_t>(p.Word)] = p.Required;
  TDeviceSimulator second(other);
  ASSERT_TRUE(second.Start());
  Ports.reset();
  Ports =
      std::make_unique<quarnel_test::ScopedPorts>(std::vector<std::string>{Device->SlavePath(), second.SlavePath()});
  WriteSetup("", {{kIdentificationNames[static_cast<size_t>(p.Word)], std::to_string(p.Required)}});
  CreateForms();
  Activate();
  ASSERT_EQ(SearchView.Messages.size(), 1u);
  EXPECT_EQ(SearchView.Messages[0].Text, p.Warning);
  EXPECT_EQ(SearchView.Messages[0].Icon, TMsgIcon::Warning);
  // Behind the warning: the port, and the one word that differs with the
  // profile's value, the bits compared and the device's value.
  const QString details = SearchView.Messages[0].Details;
  EXPECT_TRUE(details.startsWith("Port: " + QString::fromStdString(Device->SlavePath()) + "\n"))
      << details.toStdString();
  const uint16_t has = SmallDevice().Identification[static_cast<size_t>(p.Word)];
  EXPECT_TRUE(details.contains(QString(p.Detail) + QString::asprintf(", device 0x%04X", has))) << details.toStdString();
  EXPECT_EQ(details.count("(register "), 1) << details.toStdString();
  // The first device did not match; the second one did.
  EXPECT_TRUE(Search().Found());
  EXPECT_EQ(Main().ModbusConnection1()->DeviceId(), 1);
  Forms.reset();
  second.Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Groups, MismatchTest,
    ::testing::Values(
        MismatchCase{"Vendor", 0, 0x7777, "Unknown Device", "VendorId (register 4112): profile 0x7777 (mask 0xFFFF)"},
        MismatchCase{"Version", 4, 0x0900, "Unsupported Device",
                     "Version (register 4116): profile 0x0900 (mask 0xFF00)"},
        MismatchCase{"BootRevision", 13, 0x0100,
                     "The bootloader in the device is unsupported.\n Please, check for application updates",
                     "BootRevision (register 4125): profile 0x0100 (mask 0xFF00)"},
        MismatchCase{"Date", 14, 1999, "Out of date", "Date0 (register 4126): profile 0x07CF (mask 0xFFFF)"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PortSearchTest, CancelDuringTheCountdownDoesNotConnect) {
  StartDevice();
  WriteSetup("");
  PressOkWhenFound = false;
  CreateForms();
  SearchView.OnCaption = [this](const QString& control, const QString& text) {
    if (control == "Label3" && text.startsWith("Window will automatically close after"))
      QTimer::singleShot(0, [this] {
        if (SearchView.Visible) Search().Button2Click();
      });
  };
  Activate();
  EXPECT_FALSE(Search().Found());
  EXPECT_FALSE(Search().Timer1()->isActive());
  EXPECT_EQ(Main().GetState(), csDisconnected);
  EXPECT_FALSE(Main().ModbusConnection1()->Connected());
}

TEST_F(PortSearchTest, CountdownClosesTheWindowAfterFiveTicks) {
  StartDevice();
  WriteSetup("");
  PressOkWhenFound = false;
  CreateForms();
  Activate();
  std::vector<QString> countdown;
  for (const auto& [control, text] : SearchView.CaptionHistory)
    if (control == "Label3" && text.startsWith("Window")) countdown.push_back(text);
  ASSERT_EQ(countdown.size(), 5u);
  EXPECT_EQ(countdown.front(), "Window will automatically close after 4 [s]");
  EXPECT_EQ(countdown.back(), "Window will automatically close after 0 [s]");
  EXPECT_EQ(Main().GetState(), csConnecting);
}

TEST_F(PortSearchTest, OkConnectsAtOnceAndStopsTheCountdown) {
  StartDevice();
  WriteSetup("");
  CreateForms();
  Activate();
  EXPECT_TRUE(Search().Found());
  EXPECT_FALSE(Search().Timer1()->isActive());
  EXPECT_FALSE(SearchView.Visible);
  EXPECT_EQ(Main().GetState(), csConnecting);
  EXPECT_TRUE(Main().ModbusConnection1()->Connected());
  EXPECT_EQ(MainView.Caption("Button1"), "Disconnect");
}

TEST_F(PortSearchTest, PortHeldByAnotherProgramIsShownAsAnErrorAndNothingChanges) {
  StartDevice();
  WriteSetup("");
  PressOkWhenFound = false;
  CreateForms();
  // Another link takes the port between the find and the main window's open.
  TModbusConnection other(nullptr);
  other.Loaded();
  SearchView.OnCaption = [&](const QString& control, const QString& text) {
    if (control == "Button1" && text == "OK")
      QTimer::singleShot(0, [&] {
        other.SetDeviceId(0);
        other.Open();
        Search().Button1Click();
      });
  };
  Activate();
  ASSERT_TRUE(other.Connected());
  ASSERT_EQ(MainView.Messages.size(), 1u);
  EXPECT_EQ(MainView.Messages[0].Icon, TMsgIcon::Error);
  EXPECT_TRUE(MainView.Messages[0].Text.contains(QString::fromStdString(Device->SlavePath())))
      << MainView.Messages[0].Text.toStdString();
  EXPECT_EQ(Main().GetState(), csDisconnected);
  EXPECT_NE(MainView.Caption("Button1"), "Disconnect");
  other.Close();
}

}  // namespace

namespace {

class BuiltInSimulatorSearchTest : public AppFixture {};

TEST_F(BuiltInSimulatorSearchTest, TheBuiltInDeviceIsFoundAndAccepted) {
  Ports = std::make_unique<quarnel_test::ScopedPorts>(std::vector<std::string>{});
  auto simulator = StartBuiltInSimulator(false);
  ASSERT_NE(simulator, nullptr);
  // The built-in device is the default one; the profile asks for its vendor.
  WriteSetup("", {{"VendorId", std::to_string(DefaultDeviceConfig().Identification[0])}});
  CreateForms();
  ConnectAndWaitAccepted();
  EXPECT_EQ(Main().ModbusConnection1()->DeviceId(), 0);
  EXPECT_TRUE(WaitUntil([&] { return MainView.Caption("Label5") == "Quarnel demo board"; }));
  Forms.reset();
}

}  // namespace
