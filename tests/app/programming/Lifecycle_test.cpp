// The main window's connection lifecycle and status bar.

#include <QTime>
#include <QTimer>
#include <ostream>

#include "Appfixture.h"

namespace {

class LifecycleTest : public AppFixture {};

TEST_F(LifecycleTest, FirstTickWritesDisconnectedAndDisablesWrite) {
  WriteSetup("");
  CreateForms();
  ASSERT_TRUE(WaitUntil([&] { return !MainView.StatusHistory.empty(); }));
  EXPECT_EQ(MainView.StatusHistory.front(), "Disconnected");
  ASSERT_TRUE(MainView.Enabled.count("ButtonWrite"));
  EXPECT_FALSE(MainView.Enabled["ButtonWrite"]);
  // An unchanged state rewrites nothing.
  const QTime start = QTime::currentTime();
  RunEventsFor(2200);
  EXPECT_EQ(MainView.StatusHistory.size(), 1u) << start.msecsTo(QTime::currentTime());
}

TEST_F(LifecycleTest, CancelledSearchLeavesTheWindowDisconnectedAndASecondActivationDoesNotSearch) {
  StartDevice();
  WriteSetup("");
  PressOkWhenFound = false;
  CreateForms();
  SearchView.OnCaption = [this](const QString& control, const QString& text) {
    if (control == "Button1" && text == "OK") QTimer::singleShot(0, [this] { Search().Button2Click(); });
  };
  Activate();
  EXPECT_EQ(SearchActivations, 1);
  EXPECT_FALSE(Search().Found());
  EXPECT_EQ(Main().GetState(), csDisconnected);
  EXPECT_NE(MainView.Caption("Button1"), "Disconnect");
  EXPECT_FALSE(Main().ModbusConnection1()->Connected());
  Activate();
  EXPECT_EQ(SearchActivations, 1);
}

TEST_F(LifecycleTest, DisconnectByTheOperatorShowsAbortByUserForOneTick) {
  StartDevice();
  WriteSetup("");
  CreateForms();
  ConnectAndWaitAccepted();
  Main().Button1Click();
  EXPECT_TRUE(MainView.HasMessage("Process in progress. Do you really want to close connection?"));
  EXPECT_EQ(Main().GetState(), csAbortByUser);
  EXPECT_EQ(MainView.Caption("Button1"), "Connect");
  EXPECT_FALSE(Main().ModbusConnection1()->Connected());
  // At once, not at the next tick: no device, no Write.
  EXPECT_EQ(MainView.StatusTexts[0], "Abort by user");
  EXPECT_FALSE(MainView.IsEnabled("ButtonWrite"));
  ASSERT_TRUE(WaitUntil([&] { return MainView.StatusTexts[0] == "Disconnected"; }));
  const auto& h = MainView.StatusHistory;
  ASSERT_GE(h.size(), 2u);
  EXPECT_EQ(h[h.size() - 2], "Abort by user");
  EXPECT_EQ(Main().GetState(), csDisconnected);
  EXPECT_FALSE(MainView.IsEnabled("ButtonWrite"));
}

// A box never opens over another: what the logic has to say while the
// operator's question is open (a completion handled inside its loop) waits
// until the question is answered, and comes after it.
TEST_F(LifecycleTest, ABoxAskedWhileAnotherIsOpenWaitsForItsAnswer) {
  StartDevice();
  WriteSetup("");
  CreateForms();
  ConnectAndWaitAccepted();
  bool shownWhileOpen = true;
  const auto answer = MainView.Answer;
  MainView.Answer = [&](const TRecordedMessage& m) {
    if (m.Id == TMessageId::CloseConnectionQuestion) {
      TTransactionInfo lost;
      lost.Status = tsNoReply;
      Main().ReportTransactionError(lost);
      shownWhileOpen = MainView.HasMessage(TMessageId::DeviceNotRespond);
      return TModalResult::mrNo;
    }
    return answer(m);
  };
  Main().Button1Click();
  EXPECT_FALSE(shownWhileOpen) << "a box opened over the question";
  ASSERT_TRUE(WaitUntil([&] { return MainView.HasMessage(TMessageId::DeviceNotRespond); }));
  EXPECT_EQ(MainView.Messages.back().Id, TMessageId::DeviceNotRespond);
  EXPECT_EQ(MainView.CountMessages(TMessageId::DeviceNotRespond), 1);
  EXPECT_EQ(Main().GetState(), csConnected) << "No keeps the connection";
}

struct DisconnectAnswerCase {
  const char* Name;
  TModalResult Answer;
};

void PrintTo(const DisconnectAnswerCase& c, std::ostream* os) { *os << c.Name; }

class DisconnectAnswerTest : public AppFixture, public ::testing::WithParamInterface<DisconnectAnswerCase> {};

TEST_P(DisconnectAnswerTest, NoOrCancelKeepsTheConnection) {
  StartDevice();
  WriteSetup("");
  CloseConnectionAnswer = GetParam().Answer;
  CreateForms();
  ConnectAndWaitAccepted();
  Main().Button1Click();
  EXPECT_TRUE(MainView.HasMessage("Process in progress. Do you really want to close connection?"));
  EXPECT_EQ(Main().GetState(), csConnected);
  EXPECT_TRUE(Main().ModbusConnection1()->Connected());
  EXPECT_EQ(MainView.Caption("Button1"), "Disconnect");
}

INSTANTIATE_TEST_SUITE_P(Answers, DisconnectAnswerTest,
                         ::testing::Values(DisconnectAnswerCase{"No", TModalResult::mrNo},
                                           DisconnectAnswerCase{"Cancel", TModalResult::mrCancel}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LifecycleTest, DisconnectWhileConnectingAsksNothing) {
  TDeviceFaults faults;
  faults.BootFlagZeroPolls = 1000000;  // never leaves "Connecting..."
  StartDevice(SmallDevice(), faults);
  WriteSetup("");
  CreateForms();
  Activate();
  ASSERT_TRUE(WaitUntil([&] { return Device->Counters().BootFlagReads >= 1; }));
  ASSERT_EQ(Main().GetState(), csConnecting);
  Main().Button1Click();
  EXPECT_TRUE(MainView.Messages.empty());
  EXPECT_EQ(Main().GetState(), csAbortByUser);
  EXPECT_FALSE(Main().ModbusConnection1()->Connected());
  EXPECT_EQ(MainView.StatusTexts[0], "Abort by user");
  ASSERT_TRUE(WaitUntil([&] { return MainView.StatusTexts[0] == "Disconnected"; }));
  // A press after "Abort by user" is gone asks for a search again, as "Connect" says.
  EXPECT_EQ(Main().GetState(), csDisconnected);
}

// The operator who connects and disconnects quickly: each press shows
// "Abort by user" at once, and the state never outlasts the tick after it.
TEST_F(LifecycleTest, AbortByUserIsShownAtEachPressAndGoesAtTheNextTick) {
  StartDevice();
  WriteSetup("");
  CreateForms();
  ConnectAndWaitAccepted();
  Main().Button1Click();
  ASSERT_EQ(MainView.StatusTexts[0], "Abort by user");
  Main().Button1Click();  // "Connect" pressed again before the tick: closes again, asks nothing
  EXPECT_EQ(Main().GetState(), csAbortByUser);
  EXPECT_EQ(MainView.StatusTexts[0], "Abort by user");
  EXPECT_EQ(MainView.CountMessages("Process in progress. Do you really want to close connection?"), 1);
  const size_t shown = MainView.StatusHistory.size();
  Main().UpdateStatus();  // the tick
  EXPECT_EQ(Main().GetState(), csDisconnected);
  EXPECT_EQ(MainView.StatusTexts[0], "Disconnected");
  EXPECT_EQ(MainView.StatusHistory.size(), shown + 1);
  EXPECT_FALSE(MainView.IsEnabled("ButtonWrite"));
}

TEST_F(LifecycleTest, DeviceThatStopsAnsweringGivesOneMessageAndTheWindowReturnsToConnect) {
  TDeviceFaults faults;
  faults.BootFlagZeroPolls = 1000000;
  StartDevice(SmallDevice(), faults);
  WriteSetup("");
  CreateForms();
  Activate();
  ASSERT_TRUE(WaitUntil([&] { return Device->Counters().BootFlagReads >= 1; }));
  Device->UpdateFaults([](TDeviceFaults& f) { f.NeverAnswer = true; });
  ASSERT_TRUE(WaitUntil([&] { return MainView.HasMessage("Device not respond"); }, 120000));
  EXPECT_EQ(Main().GetState(), csDisconnected);
  EXPECT_EQ(MainView.StatusTexts[0], "Disconnected");
  EXPECT_FALSE(MainView.IsEnabled("ButtonWrite"));
  EXPECT_EQ(MainView.Caption("Button1"), "Connect");
  EXPECT_FALSE(Main().ModbusConnection1()->Connected());
  RunEventsFor(2500);
  EXPECT_EQ(MainView.CountMessages("Device not respond"), 1);
}

TEST_F(LifecycleTest, ClosingTheWindowWhileConnectedClosesTheLinkFirst) {
  StartDevice();
  WriteSetup("");
  CreateForms();
  ConnectAndWaitAccepted();
  MainView.Close();
  EXPECT_FALSE(Main().ModbusConnection1()->Connected());
  EXPECT_EQ(Main().GetState(), csAbortByUser);
  EXPECT_TRUE(MainView.Messages.empty());
}

}  // namespace

namespace {

class ReconnectTest : public AppFixture {};

// A run cut short by the operator must not leave anything behind that
// refuses the next run on a new connection.
TEST_F(ReconnectTest, DisconnectDuringARunThenReconnectAndWriteAgain) {
  StartDevice();
  const QString hex = WriteHexFile("firmware.hex", {{0x0000, std::vector<uint8_t>(256 * 8, 0x3C)}});
  WriteSetup(hex);
  CreateForms();
  bool disconnected = false;
  // While the first chunk of the second page is on the line.
  QObject::connect(&Main(), &TMainForm::PageDone, [&](int step, int page) {
    if (!disconnected && step == 0 && page == 1) {
      disconnected = true;
      Main().Button1Click();
    }
  });
  ConnectAndWaitAccepted();
  ASSERT_TRUE(WaitRunEnded());
  EXPECT_EQ(Outcomes.back(), TRunOutcome::Disconnected);
  ASSERT_TRUE(WaitUntil([&] { return Main().GetState() == csDisconnected; }));

  Main().Button1Click();  // the port search again, then the same acceptance
  ASSERT_TRUE(WaitUntil([&] { return Outcomes.size() == 2; }, 60000));
  EXPECT_EQ(Outcomes.back(), TRunOutcome::Succeeded);
  EXPECT_EQ(Device->Flash()[256 * 7], 0x3C);
}

}  // namespace
