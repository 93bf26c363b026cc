// The adapter calls over pseudo-terminals and a made-up sysfs tree.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Ftd2xx.h"
#include "Portlist.h"
#include "Porturl.h"
#include "Ptypair.h"
#include "Scopedports.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quarnel_test::PtyPair;
using quarnel_test::ScopedPorts;
using Clock = std::chrono::steady_clock;

namespace {

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/quarnel-link-XXXXXX";
    FPath = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(FPath, ec);
  }
  const fs::path& Path() const { return FPath; }

 private:
  fs::path FPath;
};

void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text << "\n";
}

// Opens list entry `index`; the handle is closed at scope end.
struct OpenPort {
  explicit OpenPort(int32_t index) { status = FT_Open(index, &handle); }
  ~OpenPort() {
    if (status == FT_OK) FT_Close(handle);
  }
  FT_STATUS status;
  FT_HANDLE handle = nullptr;
};

TEST(PortList, NamedPortsAreTheListInOrderThenTheExtraPorts) {
  ScopedPorts ports({"/dev/null-a", "/dev/tty-b", "/dev/tty-c"});
  FT_SetExtraPorts({"/dev/pts/sim"});
  uint32_t count = 0;
  ASSERT_EQ(FT_CreateDeviceInfoList(&count), FT_OK);
  ASSERT_EQ(count, 4u);
  const char* expected[] = {"/dev/null-a", "/dev/tty-b", "/dev/tty-c", "/dev/pts/sim"};
  for (int i = 0; i < 4; ++i) {
    FT_PortInfo info;
    ASSERT_EQ(FT_GetPortInfo(i, &info), FT_OK);
    EXPECT_EQ(info.Path, expected[i]);
  }
  FT_PortInfo none;
  EXPECT_EQ(FT_GetPortInfo(4, &none), FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(FT_GetPortInfo(-1, &none), FT_DEVICE_NOT_FOUND);
  FT_SetExtraPorts({});
}

// A front end's --port names the list over QUARNEL_PORTS; an empty named list
// (the demo) leaves only the extra ports; clearing it gives the variable back.
TEST(PortList, PathsNamedByTheProgramComeBeforeTheVariable) {
  ScopedPorts variable({"/dev/from-variable"});
  FT_SetExtraPorts({"/dev/pts/sim"});
  const auto listed = [] {
    uint32_t count = 0;
    EXPECT_EQ(FT_CreateDeviceInfoList(&count), FT_OK);
    std::vector<std::string> paths;
    for (uint32_t i = 0; i < count; ++i) {
      FT_PortInfo info;
      EXPECT_EQ(FT_GetPortInfo(static_cast<int32_t>(i), &info), FT_OK);
      paths.push_back(info.Path);
    }
    return paths;
  };
  FT_SetPortPaths(std::vector<std::string>{"/dev/named-b", "/dev/named-a"});
  EXPECT_EQ(listed(), (std::vector<std::string>{"/dev/named-b", "/dev/named-a", "/dev/pts/sim"}));
  FT_SetPortPaths(std::vector<std::string>{});
  EXPECT_EQ(listed(), (std::vector<std::string>{"/dev/pts/sim"}));
  FT_SetPortPaths(std::nullopt);
  EXPECT_EQ(listed(), (std::vector<std::string>{"/dev/from-variable", "/dev/pts/sim"}));
  FT_SetExtraPorts({});
}

TEST(PortList, SplitDropsEmptyEntries) {
  EXPECT_EQ(ftd2xx_posix::SplitPortNames("::/a::/b:"), (std::vector<std::string>{"/a", "/b"}));
  EXPECT_TRUE(ftd2xx_posix::SplitPortNames("").empty());
}

TEST(PortList, EnumeratesFtdiPortsOnlyInNaturalOrderWithSerialNumbers) {
  TempDir sys;
  const fs::path tty = sys.Path() / "class/tty";
  const fs::path usb = sys.Path() / "devices/usb1";
  struct Port {
    const char* name;
    const char* usbDevice;
    const char* vendor;
    const char* serial;
  };
  const Port ports[] = {
      {"ttyUSB10", "1-3", "0403", "FT10"}, {"ttyUSB2", "1-2", "0403", "FT02"}, {"ttyACM0", "1-4", "2341", "ARDU"}};
  for (const auto& p : ports) {
    const fs::path dev = usb / p.usbDevice;
    WriteFile(dev / "idVendor", p.vendor);
    WriteFile(dev / "serial", p.serial);
    const fs::path iface = dev / (std::string(p.usbDevice) + ":1.0") / p.name;
    fs::create_directories(iface);
    fs::create_directories(tty / p.name);
    fs::create_directory_symlink(iface, tty / p.name / "device");
  }
  WriteFile(usb / "1-2/1-2:1.0/ttyUSB2/latency_timer", "16");
  fs::create_directories(tty / "ttyS0");  // no device: not a USB port

  const auto list = ftd2xx_posix::EnumerateFtdiPorts(tty.string(), "/dev");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Path, "/dev/ttyUSB2");
  EXPECT_EQ(list[0].SerialNumber, "FT02");
  EXPECT_EQ(list[0].LatencyTimerMs, 16);
  EXPECT_EQ(list[1].Path, "/dev/ttyUSB10");
  EXPECT_EQ(list[1].SerialNumber, "FT10");
  EXPECT_EQ(list[1].LatencyTimerMs, -1);
}

struct OpenFailureCase {
  const char* name;
  std::function<std::string(const fs::path& dir)> makePath;
  FT_STATUS expected;
};

class OpenFailures : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(OpenFailures, KeepTheReason) {
  TempDir dir;
  const std::string path = GetParam().makePath(dir.Path());
  if (path.empty()) GTEST_SKIP() << "not possible for this user";
  ScopedPorts ports({path});
  FT_HANDLE handle = reinterpret_cast<FT_HANDLE>(0x1234);
  EXPECT_EQ(FT_Open(0, &handle), GetParam().expected);
  EXPECT_EQ(handle, reinterpret_cast<FT_HANDLE>(0x1234)) << "the handle is written only on success";
}

INSTANTIATE_TEST_SUITE_P(
    Ports, OpenFailures,
    ::testing::Values(
        OpenFailureCase{"missing", [](const fs::path& d) { return (d / "nothing").string(); }, FT_DEVICE_NOT_FOUND},
        OpenFailureCase{"notATty",
                        [](const fs::path& d) {
                          WriteFile(d / "plain", "x");
                          return (d / "plain").string();
                        },
                        FT_NOT_A_SERIAL_PORT},
        OpenFailureCase{"directory", [](const fs::path& d) { return d.string(); }, FT_NOT_A_SERIAL_PORT},
        OpenFailureCase{"devNull", [](const fs::path&) { return std::string("/dev/null"); }, FT_NOT_A_SERIAL_PORT},
        OpenFailureCase{"devZero", [](const fs::path&) { return std::string("/dev/zero"); }, FT_NOT_A_SERIAL_PORT},
        OpenFailureCase{"symlinkLoop",
                        [](const fs::path& d) {
                          fs::create_symlink(d / "loop-b", d / "loop-a");
                          fs::create_symlink(d / "loop-a", d / "loop-b");
                          return (d / "loop-a").string();
                        },
                        FT_NOT_A_SERIAL_PORT},
        OpenFailureCase{"permissionDenied",
                        [](const fs::path& d) -> std::string {
                          if (geteuid() == 0) return "";  // root opens anything
                          WriteFile(d / "locked", "x");
                          chmod((d / "locked").c_str(), 0);
                          return (d / "locked").string();
                        },
                        FT_PERMISSION_DENIED}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Open, IndexBeyondTheListIsNotFound) {
  PtyPair pty;
  ScopedPorts ports({pty.SlavePath()});
  FT_HANDLE handle = nullptr;
  EXPECT_EQ(FT_Open(1, &handle), FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(FT_Open(-1, &handle), FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(handle, nullptr);
}

TEST(Open, SecondOpenOfTheSamePortIsBusyEvenThroughASymlink) {
  PtyPair pty;
  TempDir dir;
  const fs::path link = dir.Path() / "by-id-adapter";
  fs::create_symlink(pty.SlavePath(), link);
  ScopedPorts ports({link.string(), pty.SlavePath()});
  OpenPort first(0);
  ASSERT_EQ(first.status, FT_OK);
  FT_HANDLE second = nullptr;
  EXPECT_EQ(FT_Open(1, &second), FT_DEVICE_BUSY);
  EXPECT_EQ(FT_Open(0, &second), FT_DEVICE_BUSY);
  // Once released, the port opens again.
  ASSERT_EQ(FT_Close(first.handle), FT_OK);
  first.status = FT_OTHER_ERROR;
  OpenPort again(1);
  EXPECT_EQ(again.status, FT_OK);
}

TEST(Handles, UnknownOrClosedHandlesAreRefused) {
  int notAPort = 0;
  FT_HANDLE bogus = &notAPort;
  uint8_t buf[4];
  uint32_t n = 99;
  EXPECT_EQ(FT_Read(bogus, buf, 4, &n), FT_INVALID_HANDLE);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(FT_Write(nullptr, buf, 4, &n), FT_INVALID_HANDLE);
  EXPECT_EQ(FT_SetTimeouts(bogus, 1, 1), FT_INVALID_HANDLE);
  EXPECT_EQ(FT_Close(bogus), FT_INVALID_HANDLE);

  PtyPair pty;
  ScopedPorts ports({pty.SlavePath()});
  FT_HANDLE h = nullptr;
  ASSERT_EQ(FT_Open(0, &h), FT_OK);
  ASSERT_EQ(FT_Close(h), FT_OK);
  EXPECT_EQ(FT_Close(h), FT_INVALID_HANDLE);
  EXPECT_EQ(FT_Purge(h, FT_PURGE_RX | FT_PURGE_TX), FT_INVALID_HANDLE);
}

class OpenPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(port.status, FT_OK);
    ASSERT_EQ(FT_SetBaudRate(port.handle, 57600), FT_OK);
    ASSERT_EQ(FT_SetDataCharacteristics(port.handle, 8, 2, 0), FT_OK);
  }
  void MasterWrite(const std::vector<uint8_t>& b) {
    ASSERT_EQ(::write(pty.MasterFd(), b.data(), b.size()), static_cast<ssize_t>(b.size()));
  }
  std::vector<uint8_t> MasterReadAll() {
    std::vector<uint8_t> out;
    for (;;) {
      pollfd p{pty.MasterFd(), POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) break;
      uint8_t buf[512];
      const ssize_t n = ::read(pty.MasterFd(), buf, sizeof buf);
      if (n <= 0) break;
      out.insert(out.end(), buf, buf + n);
    }
    return out;
  }
  PtyPair pty;
  ScopedPorts ports{{pty.SlavePath()}};
  OpenPort port{0};
};

TEST_F(OpenPty, ReadReturnsWhatArrivedWithinTheTimeout) {
  ASSERT_EQ(FT_SetTimeouts(port.handle, 100, 1000), FT_OK);
  MasterWrite({1, 2, 3});
  uint8_t buf[256];
  uint32_t n = 0;
  ASSERT_EQ(FT_Read(port.handle, buf, 256, &n), FT_OK);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(buf[2], 3);
  // Nothing more comes: an empty read is success with no bytes.
  ASSERT_EQ(FT_Read(port.handle, buf, 256, &n), FT_OK);
  EXPECT_EQ(n, 0u);
}

TEST_F(OpenPty, ReadReturnsOnceTheAskedCountIsThere) {
  // With a long time-out, the read ends when the buffer is full, not at the time-out.
  ASSERT_EQ(FT_SetTimeouts(port.handle, 60000, 1000), FT_OK);
  std::vector<uint8_t> bytes(300);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  MasterWrite(bytes);
  uint8_t buf[256];
  uint32_t n = 0;
  const auto start = Clock::now();
  ASSERT_EQ(FT_Read(port.handle, buf, 256, &n), FT_OK);
  EXPECT_EQ(n, 256u);
  EXPECT_EQ(buf[255], 255);
  EXPECT_LT(Clock::now() - start, 30s);
}

TEST_F(OpenPty, PurgeDropsBytesReceivedBefore) {
  ASSERT_EQ(FT_SetTimeouts(port.handle, 50, 1000), FT_OK);
  MasterWrite({9, 9, 9});
  // Wait until the bytes are surely in the slave's buffer.
  std::this_thread::sleep_for(20ms);
  ASSERT_EQ(FT_Purge(port.handle, FT_PURGE_RX | FT_PURGE_TX), FT_OK);
  MasterWrite({7});
  uint8_t buf[256];
  uint32_t n = 0;
  ASSERT_EQ(FT_Read(port.handle, buf, 256, &n), FT_OK);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(buf[0], 7);
}

TEST_F(OpenPty, WriteSendsEveryByteAndTakesAtLeastTheWireTime) {
  ASSERT_EQ(FT_SetBaudRate(port.handle, 9600), FT_OK);
  ASSERT_EQ(FT_SetTimeouts(port.handle, 10, 5000), FT_OK);
  std::vector<uint8_t> bytes(100, 0xA5);
  uint32_t written = 0;
  const auto start = Clock::now();
  ASSERT_EQ(FT_Write(port.handle, bytes.data(), 100, &written), FT_OK);
  const auto took = Clock::now() - start;
  EXPECT_EQ(written, 100u);
  // 100 bytes of 11 bits (8N2) at 9600 bit/s: 114.6 ms on a real line.
  EXPECT_GE(took, 80ms);
  EXPECT_EQ(MasterReadAll(), bytes);
}

TEST_F(OpenPty, WriteThatCannotLeaveEndsAtTheWriteTimeout) {
  // Nobody reads the master: the pseudo-terminal's buffer fills and stays full.
  ASSERT_EQ(FT_SetTimeouts(port.handle, 10, 200), FT_OK);
  std::vector<uint8_t> bytes(1 << 20, 0x55);
  uint32_t written = 0;
  const auto start = Clock::now();
  EXPECT_NE(FT_Write(port.handle, bytes.data(), static_cast<uint32_t>(bytes.size()), &written), FT_OK);
  EXPECT_LT(written, bytes.size());
  EXPECT_LT(Clock::now() - start, 30s) << "bounded by the write time-out, not by the wire time of 1 MiB";
}

TEST_F(OpenPty, HangUpIsAFailureAtOnceAndCloseStillReleases) {
  ASSERT_EQ(FT_SetTimeouts(port.handle, 60000, 1000), FT_OK);
  pty.CloseMaster();
  uint8_t buf[256];
  uint32_t n = 0;
  const auto start = Clock::now();
  EXPECT_NE(FT_Read(port.handle, buf, 256, &n), FT_OK);
  // Far below the 60 s time-out: the hang-up is seen, not waited out.
  EXPECT_LT(Clock::now() - start, 20s);
  EXPECT_NE(FT_SetTimeouts(port.handle, 10, 1000), FT_OK);
  EXPECT_NE(FT_Write(port.handle, buf, 4, &n), FT_OK);
  EXPECT_EQ(FT_Close(port.handle), FT_OK);
  port.status = FT_OTHER_ERROR;  // already closed
}

TEST_F(OpenPty, LatencyAndUsbParametersAreNoOpsOnAPseudoTerminal) {
  EXPECT_EQ(FT_SetLatencyTimer(port.handle, 1), FT_OK);
  EXPECT_EQ(FT_SetUSBParameters(port.handle, 256, 256), FT_OK);
}

struct RateCase {
  uint32_t bps;
  speed_t code;  // 0: no B-constant, set through the kernel's own call
};

class BaudRates : public OpenPty, public ::testing::WithParamInterface<RateCase> {};

TEST_P(BaudRates, ReachThePort) {
  ASSERT_EQ(FT_SetBaudRate(port.handle, GetParam().bps), FT_OK);
  termios t{};
  ASSERT_EQ(tcgetattr(pty.MasterFd(), &t), 0);
  if (GetParam().code != 0) {
    EXPECT_EQ(cfgetospeed(&t), GetParam().code);
  } else {
    EXPECT_NE(cfgetospeed(&t), B57600) << "the earlier rate must not remain";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BaudRates,
                         ::testing::Values(RateCase{300, B300}, RateCase{600, B600}, RateCase{1200, B1200},
                                           RateCase{2400, B2400}, RateCase{4800, B4800}, RateCase{9600, B9600},
                                           RateCase{14400, 0}, RateCase{19200, B19200}, RateCase{38400, B38400},
                                           RateCase{57600, B57600}, RateCase{115200, B115200},
                                           RateCase{230400, B230400}, RateCase{460800, B460800},
                                           RateCase{921600, B921600}),
                         [](const auto& info) { return std::to_string(info.param.bps); });

TEST_F(OpenPty, ZeroBaudRateIsRefused) { EXPECT_EQ(FT_SetBaudRate(port.handle, 0), FT_INVALID_BAUD_RATE); }

struct FrameSettingCase {
  const char* name;
  uint8_t word, stop, parity;
  tcflag_t expected;  // the cflag bits under CSIZE|CSTOPB|PARENB|PARODD|CMSPAR
  FT_STATUS status;   // FT_OK: applied exactly; FT_NOT_SUPPORTED: may be refused by this port
};

class FrameSettings : public OpenPty, public ::testing::WithParamInterface<FrameSettingCase> {};

// A pseudo-terminal keeps 8 data bits and no parity whatever it is told, so
// those frames may be refused there; what is never allowed is a success that
// left the line other than asked, or a refusal that changed it.
TEST_P(FrameSettings, ReachThePortExactlyOrAreRefusedWhole) {
  const auto& c = GetParam();
  const tcflag_t mask = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.MasterFd(), &before), 0);
  const FT_STATUS status = FT_SetDataCharacteristics(port.handle, c.word, c.stop, c.parity);
  termios t{};
  ASSERT_EQ(tcgetattr(pty.MasterFd(), &t), 0);
  if (c.status == FT_OK || (c.status == FT_NOT_SUPPORTED && status == FT_OK)) {
    EXPECT_EQ(status, FT_OK);
    EXPECT_EQ(t.c_cflag & mask, c.expected);
  } else {
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(t.c_cflag & mask, before.c_cflag & mask) << "a refused setting changes nothing";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FrameSettings,
    ::testing::Values(FrameSettingCase{"8N2", 8, 2, 0, CS8 | CSTOPB, FT_OK},
                      FrameSettingCase{"8N1", 8, 0, 0, CS8, FT_OK},
                      FrameSettingCase{"7O1", 7, 0, 1, CS7 | PARENB | PARODD, FT_NOT_SUPPORTED},
                      FrameSettingCase{"6E1", 6, 0, 2, CS6 | PARENB, FT_NOT_SUPPORTED},
                      FrameSettingCase{"5M1", 5, 0, 3, CS5 | PARENB | PARODD | CMSPAR, FT_NOT_SUPPORTED},
                      FrameSettingCase{"8S2", 8, 2, 4, CS8 | CSTOPB | PARENB | CMSPAR, FT_NOT_SUPPORTED},
                      FrameSettingCase{"oneAndAHalfStopBits", 8, 1, 0, 0, FT_INVALID_PARAMETER},
                      FrameSettingCase{"nineDataBits", 9, 0, 0, 0, FT_INVALID_PARAMETER},
                      FrameSettingCase{"fourDataBits", 4, 0, 0, 0, FT_INVALID_PARAMETER},
                      FrameSettingCase{"stopCode3", 8, 3, 0, 0, FT_INVALID_PARAMETER},
                      FrameSettingCase{"parityCode5", 8, 0, 5, 0, FT_INVALID_PARAMETER}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
