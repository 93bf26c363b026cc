// The device's answers to single requests, one row per request: the bytes
// that go in and the bytes (or the silence) that come back.

#include "Devicemodel.h"

#include <gtest/gtest.h>

#include "Simframes.h"

using namespace sim_test;

namespace {

struct Row {
  const char* name;
  Bytes request;  // without CRC
  Bytes reply;    // without CRC; empty: no answer
  bool breakCrc = false;
};

std::ostream& operator<<(std::ostream& os, const Row& r) { return os << r.name; }

Bytes Answer(TDeviceModel& model, const Bytes& request, bool breakCrc = false, const TDeviceFaults& faults = {},
             int64_t nowMs = 0) {
  Bytes frame = Seal(request);
  if (breakCrc) frame.back() ^= 0x01;
  const TRequestOutcome out = model.Handle(frame.data(), frame.size(), faults, nowMs);
  if (!out.Answered()) return {};
  const Bytes body = Unseal(out.Reply);
  EXPECT_FALSE(body.empty()) << "reply with a bad CRC";
  return body;
}

Bytes RegistersReply(const std::vector<uint16_t>& values) {
  Bytes b{247, 3, static_cast<uint8_t>(2 * values.size())};
  for (uint16_t v : values) {
    b.push_back(Hi(v));
    b.push_back(Lo(v));
  }
  return b;
}

Bytes ObjectsReply(uint8_t code, std::initializer_list<std::pair<uint8_t, std::string>> objects) {
  Bytes b{247, 43, 14, code, 0x82, 0, 0, static_cast<uint8_t>(objects.size())};
  for (const auto& [id, text] : objects) {
    b.push_back(id);
    b.push_back(static_cast<uint8_t>(text.size()));
    b.insert(b.end(), text.begin(), text.end());
  }
  return b;
}

const std::vector<Row> kRows = {
    {"identification block", ReadRegs(4112, 16),
     RegistersReply(
         {0x5154, 1, 0x10, 2, 0x0103, 0x0200, 1234, 0x42, 0x0100, 0x0101, 5678, 0x0587, 16, 0x0A00, 2026, 0x0C18})},
    {"boot status: flag set in the bootloader", ReadRegs(4128, 4), RegistersReply({0, 1, 0, 0})},
    {"bootloader version", ReadRegs(4161, 1), RegistersReply({10})},
    {"flash descriptor", ReadRegs(4368, 13), RegistersReply({0, 0, 0, 0, 0, 0, 0, 1, 0, 256, 0, 256, 0})},
    {"EEPROM descriptor, start above 64 KiB", ReadRegs(4384, 13),
     RegistersReply({0, 0x0000, 0x0081, 0, 0, 0, 0, 1, 0, 32, 0, 32, 0})},
    {"result registers start cleared", ReadRegs(4165, 2), RegistersReply({0, 0})},
    {"unmapped register", ReadRegs(4132, 1), Exception(3, 2)},
    {"range running into unmapped registers", ReadRegs(4126, 8), Exception(3, 2)},
    {"range past the last address", ReadRegs(0xFFFF, 2), Exception(3, 2)},
    {"read count 0", ReadRegs(4112, 0), Exception(3, 3)},
    {"read count 126", ReadRegs(4112, 126), Exception(3, 3)},
    {"write single result register", {247, 6, 0x10, 0x45, 0x00, 0x07}, {247, 6, 0x10, 0x45, 0x00, 0x07}},
    {"write single read-only register", {247, 6, 0x10, 0x10, 0x00, 0x07}, Exception(6, 2)},
    {"write single unmapped register", {247, 6, 0x00, 0x00, 0x00, 0x01}, Exception(6, 2)},
    {"write two result registers", WriteRegs(4165, {0, 0}), {247, 16, 0x10, 0x45, 0, 2}},
    {"write with a byte count that does not match", {247, 16, 0x10, 0x45, 0, 2, 3, 0, 0, 0, 0}, Exception(16, 3)},
    {"write count 0", {247, 16, 0x10, 0x45, 0, 0, 0}, Exception(16, 3)},
    {"write over a read-only register", WriteRegs(4164, {0, 0}), Exception(16, 2)},
    {"application start with value 2", WriteRegs(14, {2}), Exception(16, 3)},
    {"erase with a value other than 32", WriteRegs(20558, {31}), Exception(16, 3)},
    {"page command trailer differs", PageCommand(2, 0, 0, 4), Exception(16, 3)},
    {"page command unknown", PageCommand(3, 0, 0, 3), Exception(16, 3)},
    {"page command section 2", PageCommand(2, 2, 0, 2), Exception(16, 3)},
    {"page command page past the section", PageCommand(2, 1, 32, 2), Exception(16, 3)},
    {"page command with reserved words set", WriteRegs(4168, {2, 0, 0, 0, 1, 0, 2}), Exception(16, 3)},
    {"page command in six registers", WriteRegs(4168, {2, 0, 0, 0, 0, 0}), Exception(16, 3)},
    {"page command through function 6", {247, 6, 0x10, 0x48, 0x00, 0x02}, Exception(6, 3)},
    {"page command accepted", PageCommand(4, 0, 255, 4), {247, 16, 0x10, 0x48, 0, 7}},
    {"unknown function", {247, 5, 0, 0, 0xFF, 0}, Exception(5, 1)},
    {"another server address stays silent", ReadRegs(4112, 16, 1), {}},
    {"broadcast stays silent", {0, 6, 0x10, 0x45, 0, 1}, {}},
    {"bad CRC stays silent", ReadRegs(4112, 16), {}, true},
    {"file record with the published byte count", WriteRecord(0, {0x1234}, 1), Exception(21, 3)},
    {"file record of file 1", WriteRecord(0, {0x1234}, 0, 1), Exception(21, 2)},
    {"file record past the page buffer", WriteRecord(127, {1, 2}), Exception(21, 2)},
    {"file record without records", {247, 21, 0}, Exception(21, 3)},
    {"file record write echoed", WriteRecord(3, {0x1234, 0x5678}), WriteRecord(3, {0x1234, 0x5678})},
    {"file record read of file 2", {247, 20, 6, 6, 0, 2, 0, 0, 0, 1}, Exception(20, 2)},
    {"file record read with the published byte count", {247, 20, 7, 6, 0, 0, 0, 0, 0, 1}, Exception(20, 3)},
    {"file record read of an erased buffer",
     {247, 20, 6, 6, 0, 0, 0, 0, 0, 2},
     {247, 20, 6, 5, 6, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"identification objects, regular",
     {247, 43, 14, 2, 0},
     ObjectsReply(2, {{0, "Quarnel Devices"},
                      {1, "QD-BL-247"},
                      {2, "1.3"},
                      {3, "quarnel.example.org"},
                      {4, "Quarnel demo board"},
                      {5, "QDB-1"},
                      {6, "Bootloader 10"}})},
    {"identification objects, basic",
     {247, 43, 14, 1, 0},
     ObjectsReply(1, {{0, "Quarnel Devices"}, {1, "QD-BL-247"}, {2, "1.3"}})},
    {"basic stream from an id outside it restarts at 0",
     {247, 43, 14, 1, 5},
     ObjectsReply(1, {{0, "Quarnel Devices"}, {1, "QD-BL-247"}, {2, "1.3"}})},
    {"one object", {247, 43, 14, 4, 4}, ObjectsReply(4, {{4, "Quarnel demo board"}})},
    {"one object that does not exist", {247, 43, 14, 4, 7}, Exception(43, 2)},
    {"read device id code 5", {247, 43, 14, 5, 0}, Exception(43, 3)},
    {"MEI type other than 14", {247, 43, 13, 1, 0}, Exception(43, 1)},
};

class DeviceAnswers : public ::testing::TestWithParam<Row> {};

TEST_P(DeviceAnswers, AnswerAsTheRowSays) {
  TDeviceModel model(DefaultDeviceConfig());
  EXPECT_EQ(Answer(model, GetParam().request, GetParam().breakCrc), GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(Requests, DeviceAnswers, ::testing::ValuesIn(kRows), [](const auto& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

// --- Page traffic: the buffer, the two commands and the result register.

class DevicePages : public ::testing::Test {
 protected:
  Bytes Send(const Bytes& request) { return Answer(model, request, false, faults, nowMs); }
  std::vector<uint16_t> Result() {
    const Bytes r = Send(ReadRegs(4165, 2));
    return {static_cast<uint16_t>(r[3] << 8 | r[4]), static_cast<uint16_t>(r[5] << 8 | r[6])};
  }
  // A page of `size` bytes 0, 1, 2, ... + seed, as the tool sends it: register k
  // carries bytes 2k (low half) and 2k+1 (high half).
  static std::vector<uint16_t> PageRegisters(size_t size, uint8_t seed) {
    std::vector<uint16_t> regs;
    for (size_t i = 0; i < size; i += 2)
      regs.push_back(static_cast<uint16_t>(((i + 1 + seed) & 0xFF) << 8 | ((i + seed) & 0xFF)));
    return regs;
  }
  static Bytes PageBytes(size_t size, uint8_t seed) {
    Bytes b;
    for (size_t i = 0; i < size; ++i) b.push_back(static_cast<uint8_t>(i + seed));
    return b;
  }
  void LoadPage(size_t size, uint8_t seed) {
    const auto regs = PageRegisters(size, seed);
    for (size_t at = 0; at < regs.size(); at += 121) {
      std::vector<uint16_t> chunk(regs.begin() + static_cast<std::ptrdiff_t>(at),
                                  regs.begin() + static_cast<std::ptrdiff_t>(std::min(regs.size(), at + 121)));
      ASSERT_EQ(Send(WriteRecord(static_cast<uint16_t>(at), chunk)).size(), 7 + 2 * chunk.size() + 3);
    }
  }
  Bytes FlashPage(size_t page) const {
    return Bytes(model.Flash().begin() + static_cast<std::ptrdiff_t>(page * 256),
                 model.Flash().begin() + static_cast<std::ptrdiff_t>(page * 256 + 256));
  }

  TDeviceModel model{DefaultDeviceConfig()};
  TDeviceFaults faults;
  int64_t nowMs = 0;
};

TEST_F(DevicePages, RecordBytesTravelPairwiseSwapped) {
  // 0x11 0x22 0x33 0x44 travel as the registers 0x2211 and 0x4433.
  Send(WriteRecord(0, {0x2211, 0x4433}));
  EXPECT_EQ(Bytes(model.PageBuffer().begin(), model.PageBuffer().begin() + 4), (Bytes{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(Send({247, 20, 6, 6, 0, 0, 0, 0, 0, 2}), (Bytes{247, 20, 6, 5, 6, 0x22, 0x11, 0x44, 0x33}));
}

TEST_F(DevicePages, ProgramPutsTheBufferAtThePageIndexOnly) {
  LoadPage(256, 7);
  ASSERT_FALSE(Send(PageCommand(2, 0, 3, 2)).empty());
  EXPECT_EQ(FlashPage(3), PageBytes(256, 7));
  EXPECT_EQ(FlashPage(2), Bytes(256, 0xFF));
  EXPECT_EQ(FlashPage(4), Bytes(256, 0xFF));
  EXPECT_EQ(model.Counters().PagesProgrammed, 1u);
  EXPECT_EQ(Result(), (std::vector<uint16_t>{0, 0}));
}

TEST_F(DevicePages, EepromPagesTakeTheirOwnPageSize) {
  LoadPage(32, 1);
  Send(PageCommand(2, 1, 31, 2));
  EXPECT_EQ(Bytes(model.Eeprom().end() - 32, model.Eeprom().end()), PageBytes(32, 1));
  EXPECT_EQ(Bytes(model.Eeprom().begin(), model.Eeprom().end() - 32), Bytes(31 * 32, 0xFF));
}

TEST_F(DevicePages, VerifyOfAnEqualPageLeavesTheResultClear) {
  LoadPage(256, 9);
  Send(PageCommand(2, 0, 0, 2));
  Send(PageCommand(4, 0, 0, 4));
  EXPECT_EQ(Result(), (std::vector<uint16_t>{0, 0}));
  EXPECT_EQ(model.Counters().PagesVerified, 1u);
}

TEST_F(DevicePages, VerifyMismatchSetsTheResultUntilTheToolClearsIt) {
  LoadPage(256, 9);
  Send(PageCommand(2, 0, 5, 2));
  LoadPage(256, 10);  // one byte value differs everywhere
  Send(PageCommand(4, 0, 5, 4));
  EXPECT_EQ(Result(), (std::vector<uint16_t>{1, 5}));
  // A later good page does not hide the failure.
  LoadPage(256, 9);
  Send(PageCommand(4, 0, 5, 4));
  EXPECT_EQ(Result(), (std::vector<uint16_t>{1, 5}));
  Send(WriteRegs(4165, {0, 0}));
  EXPECT_EQ(Result(), (std::vector<uint16_t>{0, 0}));
}

TEST_F(DevicePages, RefusedCommandChangesNothing) {
  LoadPage(256, 3);
  EXPECT_EQ(Send(PageCommand(2, 0, 1, 0)), Exception(16, 3));
  EXPECT_EQ(model.Flash(), Bytes(65536, 0xFF));
  EXPECT_EQ(model.Counters().PagesProgrammed, 0u);
}

struct FaultRow {
  const char* name;
  TDeviceFaults faults;
  uint16_t command;
  uint16_t section;
  bool memoryWritten;  // for command 2
};

std::ostream& operator<<(std::ostream& os, const FaultRow& r) { return os << r.name; }

class DeviceResultFaults : public ::testing::TestWithParam<FaultRow> {};

TEST_P(DeviceResultFaults, FaultyStepReadsFailedInTheResultRegister) {
  const FaultRow& row = GetParam();
  TDeviceModel model(DefaultDeviceConfig());
  const size_t pageSize = row.section == 0 ? 256 : 32;
  std::vector<uint16_t> regs(pageSize / 2, 0x0102);
  Answer(model, WriteRecord(0, regs));
  if (row.command == 4) Answer(model, PageCommand(2, row.section, 1, 2));  // program cleanly first
  ASSERT_FALSE(Answer(model, PageCommand(row.command, row.section, 1, row.command), false, row.faults).empty());
  EXPECT_EQ(model.ResultValue(0), 1);
  EXPECT_EQ(model.ResultValue(1), 1);  // the page that failed
  if (row.command == 2) {
    const auto& memory = row.section == 0 ? model.Flash() : model.Eeprom();
    EXPECT_EQ(memory[pageSize] == 0x02, row.memoryWritten);
  }
}

TDeviceFaults With(void (*set)(TDeviceFaults&)) {
  TDeviceFaults f;
  set(f);
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DeviceResultFaults,
    ::testing::Values(FaultRow{"flash_write", With([](TDeviceFaults& f) { f.FailFlashWrite = true; }), 2, 0, false},
                      FaultRow{"eeprom_write", With([](TDeviceFaults& f) { f.FailEepromWrite = true; }), 2, 1, false},
                      FaultRow{"flash_verify", With([](TDeviceFaults& f) { f.FailFlashVerify = true; }), 4, 0, true},
                      FaultRow{"eeprom_verify", With([](TDeviceFaults& f) { f.FailEepromVerify = true; }), 4, 1, true},
                      FaultRow{"one_page_mismatch", With([](TDeviceFaults& f) {
                                 f.VerifyMismatchSection = 1;
                                 f.VerifyMismatchPage = 1;
                               }),
                               4, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevicePages, FaultOnOneSectionLeavesTheOtherAlone) {
  faults.FailEepromWrite = true;
  faults.VerifyMismatchSection = 1;
  faults.VerifyMismatchPage = 0;
  LoadPage(256, 4);
  Send(PageCommand(2, 0, 0, 2));
  Send(PageCommand(4, 0, 0, 4));
  EXPECT_EQ(Result(), (std::vector<uint16_t>{0, 0}));
  EXPECT_EQ(FlashPage(0), PageBytes(256, 4));
}

// --- Bootloader state: application start, erase, boot flag faults, reset.

uint16_t BootFlag(TDeviceModel& model, const TDeviceFaults& faults, int64_t nowMs) {
  const Bytes r = Answer(model, ReadRegs(4129, 1), false, faults, nowMs);
  return static_cast<uint16_t>(r.at(3) << 8 | r.at(4));
}

TEST(DeviceBootloader, StartingTheApplicationLeavesTheBootloader) {
  TDeviceModel model(DefaultDeviceConfig());
  EXPECT_EQ(Answer(model, WriteRegs(14, {1})), (Bytes{247, 16, 0, 14, 0, 1}));
  EXPECT_TRUE(model.Counters().ApplicationStarted);
  EXPECT_EQ(BootFlag(model, {}, 0), 0);
  EXPECT_EQ(Answer(model, PageCommand(2, 0, 0, 2)), Exception(16, 4));
}

TEST(DeviceBootloader, EraseAllSetsTheWholeFlashTo0xFF) {
  TDeviceModel model(DefaultDeviceConfig());
  std::fill(model.MutableFlash().begin(), model.MutableFlash().end(), 0x00);
  std::fill(model.MutableEeprom().begin(), model.MutableEeprom().end(), 0x00);
  EXPECT_EQ(Answer(model, {247, 6, 0x50, 0x4E, 0x00, 0x20}), (Bytes{247, 6, 0x50, 0x4E, 0x00, 0x20}));
  EXPECT_EQ(model.Flash(), Bytes(65536, 0xFF));
  EXPECT_EQ(model.Eeprom(), Bytes(1024, 0x00));
}

TEST(DeviceBootloader, BootFlagFaultsHoldTheFlagAtZero) {
  TDeviceModel model(DefaultDeviceConfig());
  TDeviceFaults polls;
  polls.BootFlagZeroPolls = 2;
  EXPECT_EQ(BootFlag(model, polls, 0), 0);
  EXPECT_EQ(BootFlag(model, polls, 0), 0);
  EXPECT_EQ(BootFlag(model, polls, 0), 1);

  TDeviceModel timed(DefaultDeviceConfig());
  TDeviceFaults untilMs;
  untilMs.BootFlagZeroUntilMs = 500;
  EXPECT_EQ(BootFlag(timed, untilMs, 499), 0);
  EXPECT_EQ(Answer(timed, PageCommand(2, 0, 0, 2), false, untilMs, 499), Exception(16, 4));
  EXPECT_EQ(BootFlag(timed, untilMs, 500), 1);
}

TEST(DeviceBootloader, ReportedVersionFollowsTheFault) {
  TDeviceModel model(DefaultDeviceConfig());
  TDeviceFaults f;
  f.BootloaderVersion = 11;
  EXPECT_EQ(Answer(model, ReadRegs(4161, 1), false, f), RegistersReply({11}));
  EXPECT_EQ(Answer(model, ReadRegs(4161, 1)), RegistersReply({10}));
}

TEST(DeviceBootloader, ResetLosesThePageBufferAndTheResult) {
  TDeviceModel model(DefaultDeviceConfig());
  Answer(model, WriteRecord(0, {0x1234}));
  Answer(model, WriteRegs(4165, {9, 9}));
  model.Reset(100);
  EXPECT_EQ(model.PageBuffer(), Bytes(model.PageBuffer().size(), 0xFF));
  EXPECT_EQ(Answer(model, ReadRegs(4165, 2), false, {}, 50), RegistersReply({0, 0}));
  EXPECT_EQ(BootFlag(model, {}, 50), 0);
  EXPECT_EQ(BootFlag(model, {}, 100), 1);
}

TEST(DeviceIdentification, LongObjectsContinueInTheNextRequest) {
  TDeviceConfig config = DefaultDeviceConfig();
  for (auto& text : config.Objects) text = std::string(100, 'x');
  TDeviceModel model(config);
  const Bytes first = Answer(model, {247, 43, 14, 2, 0});
  ASSERT_GE(first.size(), 8u);
  EXPECT_EQ(first[5], 0xFF);  // more follows
  EXPECT_EQ(first[6], 2);     // next object id
  EXPECT_EQ(first[7], 2);     // two objects fitted
  EXPECT_LE(first.size() + 2, 256u);
  const Bytes next = Answer(model, {247, 43, 14, 2, first[6]});
  EXPECT_EQ(next[7], 2);
}

}  // namespace
