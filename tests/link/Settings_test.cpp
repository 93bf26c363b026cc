// Properties, setters and their clamps, time-outs, and the binding to a port.
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

#include "Linkharness.h"

using namespace link_test;
using quarnel_test::PtyPair;
using quarnel_test::ScopedPorts;

namespace {

TEST(LinkProperties, DefaultsAfterConstruction) {
  TModbusConnection link(nullptr);
  EXPECT_FALSE(link.Connected());
  EXPECT_EQ(link.QueueDepth(), 50);
  EXPECT_EQ(link.MaxRetries(), 3);
  EXPECT_EQ(link.ClientCount(), 0);
  EXPECT_EQ(link.LatencyTimer(), 1);
  EXPECT_EQ(link.DeviceId(), 0);
  EXPECT_EQ(link.BaudRate(), br57600);
  EXPECT_EQ(link.Parity(), prNone);
  EXPECT_EQ(link.StopBits(), sbTwoStopBits);
  EXPECT_EQ(link.DataBits(), dbEight);
  EXPECT_EQ(link.Timeouts().MinReadInterval(), 10);
  EXPECT_EQ(link.Timeouts().MaxReadInterval(), 50);
  EXPECT_EQ(link.Timeouts().WriteTotalConstant(), 1000);
  EXPECT_EQ(link.Timeouts().OwnerLink(), &link);
}

struct BaudClampCase {
  int ordinal;
  FtBaud_t stored;
};

class BaudClamp : public ::testing::TestWithParam<BaudClampCase> {};

TEST_P(BaudClamp, OrdinalIsClamped) {
  TModbusConnection link(nullptr);
  link.SetBaudRate(GetParam().ordinal);
  EXPECT_EQ(link.BaudRate(), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Ordinals, BaudClamp,
                         ::testing::Values(BaudClampCase{20, br921600}, BaudClampCase{14, br921600},
                                           BaudClampCase{13, br921600}, BaudClampCase{9, br57600},
                                           BaudClampCase{0, br300}, BaudClampCase{-1, br300}));

TEST(BaudRateValue, TableOfRates) {
  const uint32_t expected[] = {300,   600,   1200,  2400,   4800,   9600,   14400,
                               19200, 38400, 57600, 115200, 230400, 460800, 921600};
  for (int i = 0; i <= br921600; ++i) EXPECT_EQ(BaudRateValue(static_cast<FtBaud_t>(i)), expected[i]) << i;
}

TEST(LinkProperties, StoreOnlySetters) {
  TModbusConnection link(nullptr);
  link.SetMaxRetries(0);
  EXPECT_EQ(link.MaxRetries(), 3) << "0 is ignored";
  link.SetMaxRetries(10);
  EXPECT_EQ(link.MaxRetries(), 10);
  link.SetLatencyTimer(300);
  EXPECT_EQ(link.LatencyTimer(), 300);
  link.SetDeviceId(7);
  link.SetParity(prMark);
  link.SetStopBits(sbOne5StopBits);
  link.SetDataBits(dbFive);
  EXPECT_EQ(link.DeviceId(), 7);
  EXPECT_EQ(link.Parity(), prMark);
  EXPECT_EQ(link.StopBits(), sbOne5StopBits);
  EXPECT_EQ(link.DataBits(), dbFive);
  EXPECT_FALSE(link.Connected());
}

// Notes every ApplyTimeouts, to show which setters reach it.
class ApplyRecordingLink : public TModbusConnection {
 public:
  ApplyRecordingLink() : TModbusConnection(nullptr) {}
  void ApplyTimeouts() override {
    applied = true;
    TModbusConnection::ApplyTimeouts();
  }
  bool applied = false;
};

TEST(Timeouts, MinAboveMaxIsRefusedAndChangesNothing) {
  ApplyRecordingLink link;
  try {
    link.Timeouts().SetMinReadInterval(60);
    FAIL() << "no exception";
  } catch (const EModbusConnection& e) {
    EXPECT_STREQ(e.what(), "Invalid property - out of range");
    EXPECT_EQ(e.ErrorCode, -1);
    EXPECT_EQ(e.MessageIndex, 0);
  }
  EXPECT_EQ(link.Timeouts().MinReadInterval(), 10);
  EXPECT_FALSE(link.applied);
  EXPECT_THROW(link.Timeouts().SetMaxReadInterval(5), EModbusConnection);
  EXPECT_EQ(link.Timeouts().MaxReadInterval(), 50);
}

TEST(Timeouts, RaisingMaxFirstLetsMinFollow) {
  ApplyRecordingLink link;
  link.Timeouts().SetMaxReadInterval(100);
  EXPECT_TRUE(link.applied);
  link.applied = false;
  link.Timeouts().SetMinReadInterval(60);
  EXPECT_TRUE(link.applied);
  EXPECT_EQ(link.Timeouts().MinReadInterval(), 60);
  EXPECT_EQ(link.Timeouts().MaxReadInterval(), 100);
  link.applied = false;
  link.Timeouts().SetWriteTotalConstant(-5);  // no range check
  EXPECT_TRUE(link.applied);
  EXPECT_EQ(link.Timeouts().WriteTotalConstant(), -5);
}

TEST(Timeouts, EqualValuesCallNothing) {
  ApplyRecordingLink link;
  link.Timeouts().SetMinReadInterval(10);
  link.Timeouts().SetMaxReadInterval(50);
  link.Timeouts().SetWriteTotalConstant(1000);
  EXPECT_FALSE(link.applied);
}

TEST(Timeouts, AssignCopiesStraightAndRefusesOtherKinds) {
  TTimeouts source;
  source.SetMaxReadInterval(20);  // no owner: stores only
  source.SetMinReadInterval(20);
  ApplyRecordingLink link;
  link.SetTimeouts(source);
  EXPECT_TRUE(link.applied);
  EXPECT_EQ(link.Timeouts().MinReadInterval(), 20);
  EXPECT_EQ(link.Timeouts().MaxReadInterval(), 20);
  EXPECT_EQ(source.OwnerLink(), nullptr) << "the given object stays the caller's";

  TTimeouts dest;
  link.Timeouts().Assign(source);
  source.AssignTo(dest);
  EXPECT_EQ(dest.MaxReadInterval(), 20);

  TPersistent other;
  EXPECT_THROW(source.AssignTo(other), EConvertError);
}

TEST(Queue, ClosedLinkRefusesAndBadRequestIsRefused) {
  TModbusConnection link(nullptr);
  EXPECT_EQ(Enqueue(link, ReadRegisters(0x1010, 1), 1), -2);
  EXPECT_EQ(link.CountPendingTransactions(nullptr), 0);
  EXPECT_EQ(link.RemoteTransaction(), -2);
}

TEST(Clients, RegisterOnceUnregisterIfThere) {
  TModbusConnection link(nullptr);
  RecordingSink a, b;
  link.RegisterClient(&a);
  link.RegisterClient(&a);
  link.RegisterClient(&b);
  EXPECT_EQ(link.ClientCount(), 2);
  link.UnregisterClient(&a);
  link.UnregisterClient(&a);
  EXPECT_EQ(link.ClientCount(), 1);
}

class LinkOnPort : public ::testing::Test {
 protected:
  termios LineNow() {
    termios t{};
    EXPECT_EQ(tcgetattr(pty.MasterFd(), &t), 0);
    return t;
  }
  PtyPair pty;
  ScopedPorts ports{{pty.SlavePath()}};
};

TEST_F(LinkOnPort, OpenAndCloseRaiseTheirEventsInOrder) {
  std::vector<std::string> log;  // outlives the link: its destructor closes, raising OnBeforeClose
  TModbusConnection link(nullptr);
  link.OnBeforeOpen = [&](TComponent* s) { log.push_back(s == &link ? "beforeOpen" : "?"); };
  link.OnAfterOpen = [&](TComponent*) { log.push_back("afterOpen"); };
  link.OnBeforeClose = [&](TComponent*) { log.push_back("beforeClose"); };
  link.OnAfterClose = [&](TComponent*) { log.push_back("afterClose"); };
  link.Open();
  EXPECT_TRUE(link.Connected());
  link.Open();
  link.Close();
  EXPECT_FALSE(link.Connected());
  link.Close();
  EXPECT_EQ(log, (std::vector<std::string>{"beforeOpen", "afterOpen", "beforeOpen", "beforeClose", "afterClose",
                                           "beforeClose"}));
}

TEST_F(LinkOnPort, OpenBeyondTheListRaisesTheStatusAndStaysClosed) {
  TModbusConnection link(nullptr);
  bool afterOpen = false;
  link.OnAfterOpen = [&](TComponent*) { afterOpen = true; };
  link.SetDeviceId(1);
  EXPECT_EQ(link.CountConnectedDevices(), 1);
  try {
    link.Open();
    FAIL() << "no exception";
  } catch (FT_STATUS status) {
    EXPECT_EQ(status, FT_DEVICE_NOT_FOUND);
  }
  EXPECT_FALSE(link.Connected());
  EXPECT_FALSE(afterOpen);
}

TEST_F(LinkOnPort, SecondLinkOnTheSameAdapterIsBusy) {
  TModbusConnection first(nullptr), second(nullptr);
  first.Open();
  try {
    second.Open();
    FAIL() << "no exception";
  } catch (FT_STATUS status) {
    EXPECT_EQ(status, FT_DEVICE_BUSY);
  }
  EXPECT_FALSE(second.Connected());
  first.Close();
  second.Open();  // free again
  EXPECT_TRUE(second.Connected());
}

TEST_F(LinkOnPort, LineSettingsReachThePortAtOpen) {
  TModbusConnection link(nullptr);
  link.Open();
  termios t = LineNow();
  EXPECT_EQ(cfgetospeed(&t), B57600);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_FALSE(t.c_cflag & PARENB);

  // Frame settings wait for the next Open; the rate applies at once. (Stop
  // bits are the frame setting a pseudo-terminal keeps; it forces 8 data
  // bits and no parity.)
  link.SetStopBits(sbOneStopBit);
  link.SetParity(prEven);
  link.SetBaudRate(br115200);
  t = LineNow();
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_FALSE(t.c_cflag & PARENB);
  EXPECT_EQ(cfgetospeed(&t), B115200);

  link.SetParity(prNone);
  link.Close();
  link.Open();
  t = LineNow();
  EXPECT_FALSE(t.c_cflag & CSTOPB);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(cfgetospeed(&t), B115200);
}

TEST_F(LinkOnPort, OneAndAHalfStopBitsFailOpenAfterTheAdapterIsOpen) {
  TModbusConnection link(nullptr);
  bool afterOpen = false;
  link.OnAfterOpen = [&](TComponent*) { afterOpen = true; };
  link.SetStopBits(sbOne5StopBits);
  EXPECT_THROW(link.Open(), FT_STATUS);
  // What was done before the failing call stays done.
  EXPECT_TRUE(link.Connected());
  EXPECT_FALSE(afterOpen);
  link.Close();
  EXPECT_FALSE(link.Connected());
}

TEST_F(LinkOnPort, StoredConnectedOpensAtLoaded) {
  TModbusConnection link(nullptr);
  link.BeginLoading();
  link.SetConnected(true);
  EXPECT_EQ(link.CountPendingTransactions(nullptr), 0);
  link.Loaded();
  EXPECT_TRUE(link.Connected());
  EXPECT_FALSE(link.IsLoading());
  link.SetConnected(false);
  EXPECT_FALSE(link.Connected());
}

TEST(LinkLoading, StoredConnectedOnAMissingPortRaisesAndStaysClosed) {
  ScopedPorts ports({"/nonexistent/port"});
  TModbusConnection link(nullptr);
  link.BeginLoading();
  link.SetConnected(true);
  EXPECT_THROW(link.Loaded(), FT_STATUS);
  EXPECT_FALSE(link.Connected());
  EXPECT_EQ(Enqueue(link, ReadRegisters(0, 1), 1), -2);
}

// Whether some link of this process holds adapter 0: a second open is busy.
bool AdapterHeld() {
  FT_HANDLE probe = nullptr;
  const FT_STATUS status = FT_Open(0, &probe);
  if (status == FT_OK) FT_Close(probe);
  return status == FT_DEVICE_BUSY;
}

struct CallOrder {
  const char* Name;
  std::vector<std::function<void(TModbusConnection&)>> Calls;
};

void PrintTo(const CallOrder& c, std::ostream* os) { *os << c.Name; }

const auto kOpen = [](TModbusConnection& l) { l.Open(); };
const auto kLoaded = [](TModbusConnection& l) { l.Loaded(); };
const auto kBeginLoading = [](TModbusConnection& l) { l.BeginLoading(); };
const auto kStoreConnected = [](TModbusConnection& l) { l.SetConnected(true); };
const auto kStoreClosed = [](TModbusConnection& l) { l.SetConnected(false); };

class LinkCallOrders : public LinkOnPort, public ::testing::WithParamInterface<CallOrder> {};

TEST_P(LinkCallOrders, ConnectedExactlyWhileTheAdapterIsHeldAndCloseReleasesIt) {
  {
    TModbusConnection link(nullptr);
    for (size_t i = 0; i < GetParam().Calls.size(); ++i) {
      GetParam().Calls[i](link);
      EXPECT_EQ(link.Connected(), AdapterHeld()) << "after call " << i;
    }
    EXPECT_TRUE(link.Connected());
    link.Close();
    EXPECT_FALSE(link.Connected());
    EXPECT_FALSE(AdapterHeld()) << "Close left the adapter open";
  }
  EXPECT_FALSE(AdapterHeld());
}

INSTANTIATE_TEST_SUITE_P(
    Orders, LinkCallOrders,
    ::testing::Values(CallOrder{"OpenThenLoaded", {kOpen, kLoaded}},
                      CallOrder{"OpenWhileLoading", {kBeginLoading, kOpen, kLoaded}},
                      CallOrder{"StoredConnected", {kBeginLoading, kStoreConnected, kLoaded}},
                      CallOrder{"StoredClosedButOpenedInCode", {kBeginLoading, kStoreClosed, kOpen, kLoaded}},
                      CallOrder{"StoredConnectedAndOpenedInCode", {kBeginLoading, kStoreConnected, kOpen, kLoaded}},
                      CallOrder{"LoadedThenOpen", {kLoaded, kOpen}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Reads from the pty master until `count` bytes are in; false if they never come.
bool MasterReceives(int fd, size_t count) {
  size_t have = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (have < count && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    uint8_t buf[256];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) have += static_cast<size_t>(n);
  }
  return have >= count;
}

TEST_F(LinkOnPort, RateAndLatencySetDuringAReadTakeEffectAtOnce) {
  RecordingSink sink;  // outlives the link
  TModbusConnection link(nullptr);
  link.Loaded();
  link.RegisterClient(&sink);
  // The worker's read lasts until the reply is whole, or a minute of silence.
  link.SetFastReplyEnd(true);
  link.Timeouts().SetMaxReadInterval(60000);
  link.Timeouts().SetMinReadInterval(60000);
  link.Open();
  ASSERT_EQ(Enqueue(link, ReadRegisters(0x1010, 1), 1), 0);
  ASSERT_TRUE(MasterReceives(pty.MasterFd(), 8)) << "the request never reached the line";

  // The worker is now reading. The setters must not wait for that read to end,
  // and it ends only when the device answers, which it does afterwards.
  std::future<void> set = std::async(std::launch::async, [&] {
    link.SetBaudRate(br115200);
    link.SetLatencyTimer(4);
  });
  const bool returnedDuringTheRead = set.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  const Bytes reply = RegisterReply(0x5154);
  ASSERT_EQ(::write(pty.MasterFd(), reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
  set.get();
  EXPECT_TRUE(returnedDuringTheRead) << "the setters waited for the worker's read";
  const termios line = LineNow();
  EXPECT_EQ(cfgetospeed(&line), B115200);
  EXPECT_EQ(link.LatencyTimer(), 4);

  ASSERT_TRUE(quarnel_test::PumpUntil([&] { return !sink.seen.empty(); }));
  EXPECT_EQ(sink.seen[0].status, tsOk);
  EXPECT_EQ(sink.seen[0].attempts, 1);
  link.UnregisterClient(&sink);
}

TEST_F(LinkOnPort, NullRequestWithALengthIsRefused) {
  TModbusConnection link(nullptr);
  link.Open();
  TModbusTransaction t;
  t.RequestLength = 8;
  EXPECT_EQ(link.EnqueueTransaction(t), -1);
  EXPECT_EQ(link.CountPendingTransactions(nullptr), 0);
}

}  // namespace
