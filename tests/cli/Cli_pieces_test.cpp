// The command line's own decisions, apart from any device: the table of
// commands, how progress is drawn, and what the frame observer reads out of
// the traffic.

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Commands.h"
#include "Commonoptions.h"
#include "Exitstatus.h"
#include "Modbuscrc.h"
#include "Options.h"
#include "Portdiagnosis.h"
#include "Progressdisplay.h"
#include "Wireobserver.h"

namespace {

// ---------------------------------------------------------------- geometry

struct GeometryCase {
  const char* Text;
  bool Ok;
  SectionGeometry Expected;
};

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.Text; }

class GeometryParsing : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryParsing, AcceptsOnlyWholeValuesInRange) {
  SectionGeometry g;
  std::string error;
  const bool ok = ParseSectionGeometry(GetParam().Text, &g, &error);
  ASSERT_EQ(ok, GetParam().Ok) << GetParam().Text << ": " << error;
  if (!ok) {
    EXPECT_FALSE(error.empty());
    return;
  }
  EXPECT_EQ(g.StartAddress, GetParam().Expected.StartAddress);
  EXPECT_EQ(g.PageSize, GetParam().Expected.PageSize);
  EXPECT_EQ(g.PageCount, GetParam().Expected.PageCount);
  EXPECT_EQ(g.Kind, GetParam().Expected.Kind);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, GeometryParsing,
                         ::testing::Values(GeometryCase{"0:256:64", true, {0, 256, 64, 1}},
                                           GeometryCase{"0x810000:32:16:3", true, {0x810000, 32, 16, 3}},
                                           GeometryCase{"0xFFFFFFFF:1:1", true, {0xFFFFFFFF, 1, 1, 1}},
                                           GeometryCase{"0x100000000:1:1", false, {}},
                                           GeometryCase{"0:65536:1", false, {}}, GeometryCase{"-1:2:3", false, {}},
                                           GeometryCase{"0:2:x", false, {}}, GeometryCase{"0:2", false, {}},
                                           GeometryCase{"0:2:3:4:5", false, {}}, GeometryCase{"0:2::", false, {}}));

// ---------------------------------------------------------------- firmware format

struct FormatCase {
  const char* Name;
  std::optional<std::string> Format, Address;
  bool Ok;
  FirmwareFormat Expected;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.Name; }

class FormatParsing : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatParsing, ForcesAReaderOnlyWhenComplete) {
  const FormatCase& c = GetParam();
  FirmwareFormat f;
  std::string error;
  ASSERT_EQ(ParseFirmwareFormat(c.Format, c.Address, &f, &error), c.Ok) << error;
  if (!c.Ok) {
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(f.Forced);
    return;
  }
  EXPECT_EQ(f.Forced, c.Expected.Forced);
  EXPECT_EQ(f.Reader.Format, c.Expected.Reader.Format);
  EXPECT_EQ(f.Reader.Address, c.Expected.Reader.Address);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, FormatParsing,
    ::testing::Values(FormatCase{"NeitherGiven", std::nullopt, std::nullopt, true, {false, {ifHex, 0}}},
                      FormatCase{"Srec", "srec", std::nullopt, true, {true, {ifSrec, 0}}},
                      FormatCase{"Elf", "elf", std::nullopt, true, {true, {ifElf, 0}}},
                      FormatCase{"BinAtEeprom", "bin", "0x810000", true, {true, {ifBin, 0x810000}}},
                      FormatCase{"BinAtTop", "bin", "4294967295", true, {true, {ifBin, 0xFFFFFFFF}}},
                      FormatCase{"EmptyName", "", std::nullopt, false, {}},
                      FormatCase{"UnknownName", "ihex", std::nullopt, false, {}},
                      FormatCase{"BinWithoutAddress", "bin", std::nullopt, false, {}},
                      FormatCase{"AddressWithoutBin", std::nullopt, "0", false, {}},
                      FormatCase{"AddressForHex", "hex", "0", false, {}},
                      FormatCase{"AddressPast32Bits", "bin", "0x100000000", false, {}},
                      FormatCase{"NegativeAddress", "bin", "-1", false, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- port advice

struct AdviceCase {
  FT_STATUS Status;
  std::vector<std::string> Mentions;
};

void PrintTo(const AdviceCase& c, std::ostream* os) { *os << "status " << c.Status; }

class OpenAdvice : public ::testing::TestWithParam<AdviceCase> {};

TEST_P(OpenAdvice, NamesThePortTheCauseAndTheNextStep) {
  const std::string text = OpenFailureAdvice("/dev/ttyUSB3", GetParam().Status).toStdString();
  EXPECT_NE(text.find("/dev/ttyUSB3"), std::string::npos) << text;
  for (const std::string& m : GetParam().Mentions) EXPECT_NE(text.find(m), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(CliPortOpening, OpenAdvice,
                         ::testing::Values(AdviceCase{FT_PERMISSION_DENIED, {"dialout", "log out and in again"}},
                                           AdviceCase{FT_DEVICE_BUSY, {"Another program holds /dev/ttyUSB3"}},
                                           AdviceCase{FT_DEVICE_NOT_FOUND, {"plugged in"}}));

TEST(LatencyAdviceTest, OnlyATimerAboveOneMillisecondGetsTheUdevRule) {
  FT_PortInfo info;
  info.Path = "/dev/ttyUSB0";
  for (int ms : {-1, 0, 1}) {
    info.LatencyTimerMs = ms;
    EXPECT_TRUE(LatencyAdvice(info).isEmpty()) << ms;
  }
  info.LatencyTimerMs = 16;
  const std::string text = LatencyAdvice(info).toStdString();
  EXPECT_NE(text.find("16 ms"), std::string::npos) << text;
  EXPECT_NE(text.find("ACTION==\"add\", SUBSYSTEM==\"usb-serial\", DRIVER==\"ftdi_sio\", ATTR{latency_timer}=\"1\""),
            std::string::npos)
      << text;
}

// ---------------------------------------------------------------- command table

// Every entry registers and runs its command, and every command the table of
// common options names is one the table registers (a command renamed in one
// place only would leave its options refused or unchecked).
TEST(CommandTable, RegistersEveryCommandTheCommonOptionsName) {
  CommandLine line;
  CLI::App program{"", "quarnel-cli"};
  std::set<std::string> registered;
  for (const CliCommand& command : CliCommands()) {
    ASSERT_TRUE(command.Register && command.Needs && command.Run);
    const CLI::App* sub = command.Register(program, line);
    ASSERT_NE(sub, nullptr);
    registered.insert(sub->get_name());
  }
  EXPECT_EQ(registered, (std::set<std::string>{"flash", "verify", "start", "erase", "list", "inspect", "demo",
                                               "station", "package", "serials"}));
  for (const CommonOptionUse& use : CommonOptionUses())
    for (const std::string& name : use.Commands) EXPECT_EQ(registered.count(name), 1u) << use.Name << ": " << name;
}

// ---------------------------------------------------------------- progress

// Captures what the display writes, with a clock the test moves.
class ProgressFixture : public ::testing::Test {
 protected:
  void SetUp() override { FOut = open_memstream(&FBuffer, &FSize); }
  void TearDown() override {
    if (FOut) std::fclose(FOut);
    std::free(FBuffer);
  }
  std::string Written() {
    std::fflush(FOut);
    return std::string(FBuffer, FSize);
  }
  ProgressDisplay Display(ProgressDisplay::Mode mode) {
    return ProgressDisplay(mode, FOut, [this] { return FNow; });
  }
  double FNow = 100.0;
  std::FILE* FOut = nullptr;
  char* FBuffer = nullptr;
  size_t FSize = 0;
};

TEST_F(ProgressFixture, LinesShowPagesAndRateWithoutFloodingALog) {
  ProgressDisplay p = Display(ProgressDisplay::Mode::Lines);
  // Pages 0, 2, 5 and 7 of 10 hold data: four pages travel.
  p.SetRange(0, 4, 10);
  p.SetPosition(0, 0);
  FNow += 0.2;
  p.SetPosition(0, 2);  // within a second of the last line: not written
  FNow += 1.0;
  p.SetPosition(0, 5);
  FNow += 0.3;
  p.SetPosition(0, 7);
  FNow += 0.5;
  p.SetPosition(0, 10);  // the end is always written
  EXPECT_EQ(Written(),
            "Flash write : 0/4 pages\n"
            "Flash write : 2/4 pages, 1.7 pages/s\n"
            "Flash write : 4/4 pages, 2.0 pages/s\n");
}

TEST_F(ProgressFixture, AStepWithoutPagesDrawsNoBar) {
  ProgressDisplay p = Display(ProgressDisplay::Mode::Lines);
  p.SetRange(1, 0, 32);  // "SKIP": the range is set, no page follows
  p.SetRange(2, 4, 4);
  p.SetPosition(2, 0);
  p.SetPosition(2, 1);
  p.SetPosition(2, 2);
  p.SetPosition(2, 3);
  p.SetPosition(2, 4);
  EXPECT_EQ(Written(), "Flash verify : 0/4 pages\nFlash verify : 4/4 pages\n");
}

// After its end a bar takes no more positions: the window resets its bars
// when it closes after "Write successful." (--run), and positions of a bar
// that has no range of its own are none of a step's.
TEST_F(ProgressFixture, PositionsAfterTheEndOrWithoutARangeDrawNothing) {
  ProgressDisplay p = Display(ProgressDisplay::Mode::Lines);
  p.SetPosition(0, 0);  // before any step
  p.SetRange(3, 1, 16);
  p.SetPosition(3, 2);
  p.SetPosition(3, 16);
  const std::string ended = Written();
  p.SetPosition(0, 0);
  p.SetPosition(3, 0);
  p.SetPosition(3, 16);
  EXPECT_EQ(Written(), ended);
  EXPECT_EQ(ended, "Eeprom verify : 0/1 pages\nEeprom verify : 1/1 pages\n");
}

TEST_F(ProgressFixture, InPlaceRedrawsOneLineAndEndsIt) {
  ProgressDisplay p = Display(ProgressDisplay::Mode::InPlace);
  // Pages 0 and 2 of 4 travel.
  p.SetRange(0, 2, 4);
  p.SetPosition(0, 0);
  FNow += 1.0;
  p.SetPosition(0, 2);
  FNow += 1.0;
  p.SetPosition(0, 4);
  p.SetPosition(0, 4);  // repeated end: not drawn again
  const std::string out = Written();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\r'), 3) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_NE(out.find("[###############               ] 1/2 pages, 1.0 pages/s"), std::string::npos) << out;
  EXPECT_NE(out.find("[##############################] 2/2 pages, 1.0 pages/s"), std::string::npos) << out;
  EXPECT_EQ(out.back(), '\n');
}

TEST_F(ProgressFixture, BreakLineLetsOtherTextStartOnAFreshLine) {
  ProgressDisplay p = Display(ProgressDisplay::Mode::InPlace);
  p.SetRange(0, 4, 4);
  p.SetPosition(0, 1);
  p.BreakLine();
  p.BreakLine();  // nothing open any more
  const std::string out = Written();
  EXPECT_EQ(out.back(), '\n');
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
}

TEST_F(ProgressFixture, OffWritesNothing) {
  ProgressDisplay p = Display(ProgressDisplay::Mode::Off);
  p.SetRange(0, 4, 4);
  p.SetPosition(0, 4);
  p.BreakLine();
  EXPECT_EQ(Written(), "");
}

// ---------------------------------------------------------------- frames

// A completed transaction over two frames the test owns.
struct Exchange {
  Exchange(std::vector<uint8_t> request, std::vector<uint8_t> reply, uint16_t attempts)
      : Request(std::move(request)), Reply(std::move(reply)) {
    T.Request = Request.data();
    T.RequestLength = static_cast<uint8_t>(Request.size());
    T.Reply = Reply.empty() ? nullptr : Reply.data();
    T.ReplyLength = static_cast<uint16_t>(Reply.size());
    T.Info.Attempts = attempts;
  }
  std::vector<uint8_t> Request;
  std::vector<uint8_t> Reply;
  TModbusTransaction T;
};

std::vector<uint8_t> PageCommand(uint16_t command, uint16_t section, uint16_t page) {
  std::vector<uint8_t> f = {0xF7, 0x10, 0x10, 0x48, 0x00, 0x07, 14};
  for (uint16_t v : {command, section, page, uint16_t(0), uint16_t(0), uint16_t(0), command}) {
    f.push_back(static_cast<uint8_t>(v >> 8));
    f.push_back(static_cast<uint8_t>(v & 0xFF));
  }
  return WithCrc16(f);
}
const std::vector<uint8_t> kPageCommandEcho = WithCrc16({0xF7, 0x10, 0x10, 0x48, 0x00, 0x07});

TEST(WireObserverTest, CountsOnlyPageCommandsTheDeviceAcknowledged) {
  WireObserver o(nullptr, {});
  struct {
    std::vector<uint8_t> Request, Reply;
  } rows[] = {
      {PageCommand(2, 0, 0), kPageCommandEcho},                            // flash write
      {PageCommand(2, 0, 1), kPageCommandEcho},                            // flash write
      {PageCommand(2, 1, 0), kPageCommandEcho},                            // EEPROM write
      {PageCommand(4, 0, 0), kPageCommandEcho},                            // flash verify
      {PageCommand(4, 1, 3), kPageCommandEcho},                            // EEPROM verify
      {PageCommand(2, 0, 2), {}},                                          // no reply
      {PageCommand(2, 0, 3), WithCrc16({0xF7, 0x90, 0x02})},               // exception reply
      {PageCommand(2, 0, 4), {0xF7, 0x10, 0x10, 0x48, 0x00, 0x07, 0, 0}},  // bad CRC
  };
  for (auto& row : rows) {
    Exchange e(row.Request, row.Reply, 1);
    o.Observe(e.T, "main");
  }
  const WireFigures& f = o.Figures();
  EXPECT_EQ(f.Pages, (std::array<uint32_t, 4>{2, 1, 1, 1}));
  EXPECT_EQ(f.Unanswered, 3u);
}

TEST(WireObserverTest, ReadsIdentificationAndBootloaderVersionFromReplies) {
  WireObserver o(nullptr, {});
  std::vector<uint8_t> reply = {0xF7, 0x03, 32};
  for (int i = 0; i < 16; ++i) {
    reply.push_back(0x10);
    reply.push_back(static_cast<uint8_t>(i));
  }
  Exchange ident(WithCrc16({0xF7, 0x03, 0x10, 0x10, 0x00, 0x10}), WithCrc16(reply), 1);
  Exchange version(WithCrc16({0xF7, 0x03, 0x10, 0x41, 0x00, 0x01}), WithCrc16({0xF7, 0x03, 2, 0x00, 0x0A}), 1);
  // A reply that claims more words than it carries is not taken.
  Exchange shortReply(WithCrc16({0xF7, 0x03, 0x10, 0x41, 0x00, 0x01}), WithCrc16({0xF7, 0x03, 4, 0x00, 0x0B}), 1);
  o.Observe(ident.T, "main");
  o.Observe(version.T, "main");
  o.Observe(shortReply.T, "main");
  const WireFigures& f = o.Figures();
  ASSERT_TRUE(f.HaveIdentification);
  EXPECT_EQ(f.Identification[0], 0x1000);
  EXPECT_EQ(f.Identification[15], 0x100F);
  EXPECT_EQ(f.BootloaderVersion, 10);
}

TEST(WireObserverTest, CountsEveryAttemptOnTheWireAndTracesBothDirections) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* trace = open_memstream(&buffer, &size);
  WireObserver o(trace, [] { return std::string("12:00:00.000"); });
  Exchange retried(WithCrc16({0xF7, 0x03, 0x10, 0x41, 0x00, 0x01}), WithCrc16({0xF7, 0x03, 2, 0x00, 0x0A}), 3);
  Exchange silent(WithCrc16({0xF7, 0x03, 0x10, 0x20, 0x00, 0x04}), {}, 10);
  o.Observe(retried.T, "main");
  o.Observe(silent.T, "search");
  std::fclose(trace);
  const std::string text(buffer, size);
  std::free(buffer);

  const WireFigures& f = o.Figures();
  EXPECT_EQ(f.Transactions, 2u);
  EXPECT_EQ(f.Attempts, 13u);
  EXPECT_EQ(f.Retries, 11u);
  EXPECT_EQ(f.BytesSent, 8u * 3 + 8u * 10);
  EXPECT_EQ(f.BytesReceived, 7u);
  EXPECT_NE(text.find("12:00:00.000 main tx F7 03 10 41 00 01"), std::string::npos) << text;
  EXPECT_NE(text.find("12:00:00.000 main rx F7 03 02 00 0A"), std::string::npos) << text;
  EXPECT_NE(text.find("12:00:00.000 search rx (no reply)"), std::string::npos) << text;
}

}  // namespace
