// The exception display and the Qt hidden windows.

#include "Errorboundary.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <ostream>
#include <stdexcept>
#include <thread>

#include "Ftd2xx.h"
#include "Messagewindow.h"
#include "Modbusconnection.h"
#include "Modbusfile.h"
#include "Qtmessagewindow.h"
#include "Recordingview.h"
#include "Scopedports.h"

namespace {

struct ErrorCase {
  const char* Name;
  std::exception_ptr Error;
  std::vector<QString> Contains;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.Name; }

class DescribeErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(DescribeErrorTest, EveryKindOfErrorGetsAClearText) {
  quarnel_test::ScopedPorts ports({"/dev/ttyQUARNELTEST0"});
  TModbusConnection link(nullptr);
  link.CountConnectedDevices();  // builds the list the text names the port from
  const QString text = DescribeError(GetParam().Error, &link);
  EXPECT_FALSE(text.isEmpty());
  for (const QString& part : GetParam().Contains) EXPECT_TRUE(text.contains(part)) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DescribeErrorTest,
    ::testing::Values(ErrorCase{"PermissionDenied",
                                std::make_exception_ptr(FT_STATUS{FT_PERMISSION_DENIED}),
                                {"/dev/ttyQUARNELTEST0", "dialout group", "log in again"}},
                      ErrorCase{"Busy", std::make_exception_ptr(FT_STATUS{FT_DEVICE_BUSY}), {"/dev/ttyQUARNELTEST0"}},
                      ErrorCase{"FileRecord", std::make_exception_ptr(feRecordIndex), {"record index"}},
                      ErrorCase{"Standard",
                                std::make_exception_ptr(std::runtime_error("Invalid property - out of range")),
                                {"Invalid property - out of range"}},
                      ErrorCase{"Unknown", std::make_exception_ptr(42), {"Unexpected error"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(RunGuardedTest, AnErrorIsShownAsAnErrorBoxAndDoesNotEscape) {
  TRecordingView view;
  EXPECT_FALSE(RunGuarded(&view, [] { throw FT_STATUS{FT_IO_ERROR}; }));
  ASSERT_EQ(view.Messages.size(), 1u);
  EXPECT_EQ(view.Messages[0].Icon, TMsgIcon::Error);
  EXPECT_EQ(view.Messages[0].Buttons, static_cast<unsigned>(mbOK));
  EXPECT_TRUE(RunGuarded(&view, [] {}));
  EXPECT_EQ(view.Messages.size(), 1u);
}

TEST(QtMessageWindowTest, PostedMessageRunsOnTheCreatingThreadAndADestroyedWindowDropsIt) {
  std::atomic<int> runs{0};
  TMessage seen;
  std::thread::id ranOn;
  auto window = AllocateHWnd([&](TMessage& m) {
    seen = m;
    ranOn = std::this_thread::get_id();
    ++runs;
  });
  std::thread worker([&] { window->PostMessage(WM_COMPLETION, 7, 9); });
  worker.join();
  ASSERT_TRUE(WaitUntil([&] { return runs == 1; }));
  EXPECT_EQ(seen.Msg, WM_COMPLETION);
  EXPECT_EQ(seen.WParam, 7u);
  EXPECT_EQ(seen.LParam, 9);
  EXPECT_EQ(ranOn, std::this_thread::get_id());

  // Posted, then destroyed before the loop ran: nothing runs.
  window->PostMessage(WM_COMPLETION, 1, 1);
  window.reset();
  RunEventsFor(200);
  EXPECT_EQ(runs, 1);
}

TEST(QtMessageWindowTest, AnErrorInTheDispatchIsReportedNotThrownIntoTheLoop) {
  std::atomic<int> reported{0};
  InstallQtMessageWindows([&](std::exception_ptr) { ++reported; });
  auto window = AllocateHWnd([](TMessage&) { throw std::runtime_error("dispatch failed"); });
  window->PostMessage(WM_COMPLETION, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return reported == 1; }));
  window.reset();
  InstallQtMessageWindows();
}

}  // namespace
