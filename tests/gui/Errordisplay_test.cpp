// An error that escapes an event handler is shown as a modal error box, and
// the application goes on: the event loop keeps running, nothing ends.

#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <stdexcept>

#include "Ftd2xx.h"
#include "Messageboxanswerer.h"
#include "Modbusconnection.h"
#include "Qstringprint.h"
#include "Quarnelapplication.h"
#include "Waitfor.h"

namespace {

using quarnel_gui_test::MessageBoxAnswerer;
using quarnel_gui_test::ShownBox;
using quarnel_gui_test::WaitFor;

struct EscapeRow {
  const char* Name;
  std::function<void()> Raise;
  const char* TextContains;
};

void PrintTo(const EscapeRow& row, std::ostream* os) { *os << row.Name; }

class EscapedErrorTest : public ::testing::TestWithParam<EscapeRow> {};

TEST_P(EscapedErrorTest, IsShownAndTheLoopGoesOn) {
  ASSERT_NE(dynamic_cast<QuarnelApplication*>(QCoreApplication::instance()), nullptr);
  MessageBoxAnswerer answerer([](const ShownBox&) { return QMessageBox::Ok; });
  const EscapeRow& row = GetParam();
  QTimer::singleShot(0, [&row] { row.Raise(); });
  ASSERT_TRUE(WaitFor([&] { return !answerer.Shown().empty(); }));
  const ShownBox& box = answerer.Shown().front();
  EXPECT_EQ(box.Icon, QMessageBox::Critical);
  EXPECT_TRUE(box.Text.contains(QString::fromUtf8(row.TextContains))) << box.Text.toStdString();

  bool stillRunning = false;
  QTimer::singleShot(0, [&] { stillRunning = true; });
  EXPECT_TRUE(WaitFor([&] { return stillRunning; }));
}

const EscapeRow kEscapes[] = {
    {"AdapterStatus", [] { throw static_cast<FT_STATUS>(FT_DEVICE_NOT_FOUND); }, "plugged in"},
    {"LinkSetting", [] { throw EModbusConnection(0); }, "Invalid property - out of range"},
    {"StandardException", [] { throw std::runtime_error("the port went away"); }, "the port went away"},
    {"AnythingElse", [] { throw 42; }, "Unexpected error"},
};

INSTANTIATE_TEST_SUITE_P(Escapes, EscapedErrorTest, ::testing::ValuesIn(kEscapes),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
