// Several simulated devices on their own terminals, and boards swapped in
// the fixture: silence, then the next board with its own serial number and
// erased memories, the other devices untouched.

#include "Devicestation.h"

#include <gtest/gtest.h>

#include "Rawport.h"

using namespace sim_test;
using std::chrono::milliseconds;

namespace {

const Bytes kReadSerial = ReadRegs(4118, 1);
constexpr size_t kOneRegisterReply = 7;

uint16_t SerialIn(const Bytes& reply) {
  return reply.size() == 5 ? static_cast<uint16_t>(reply[3] << 8 | reply[4]) : 0;
}

std::vector<TDeviceSetup> TwoDevices() {
  std::vector<TDeviceSetup> setups(2);
  for (size_t i = 0; i < setups.size(); ++i) {
    setups[i].Config = DefaultDeviceConfig();
    setups[i].Config.LineTiming = false;
    setups[i].Config.Identification[kSerialNoWord] = static_cast<uint16_t>(1234 + i);
  }
  return setups;
}

TEST(DeviceStation, SwapBringsTheNextBoardAfterSilenceAndLeavesTheOthersAlone) {
  TDeviceStation station(TwoDevices());
  std::string error;
  ASSERT_TRUE(station.Start(&error)) << error;
  ASSERT_NE(station.Device(0).SlavePath(), station.Device(1).SlavePath());
  RawPort first(station.Device(0).SlavePath());
  RawPort second(station.Device(1).SlavePath());
  EXPECT_EQ(SerialIn(first.Ask(kReadSerial, kOneRegisterReply)), 1234);
  EXPECT_EQ(SerialIn(second.Ask(kReadSerial, kOneRegisterReply)), 1235);
  station.Device(0).WithModel([](TDeviceModel& m) { m.MutableFlash()[0] = 0x12; });

  // A long silence: nothing answers while the fixture is empty.
  station.Swap(0, std::chrono::minutes(10));
  EXPECT_TRUE(station.Device(0).Swapping());
  EXPECT_TRUE(first.Ask(kReadSerial, kOneRegisterReply, milliseconds(300)).empty());
  EXPECT_EQ(SerialIn(second.Ask(kReadSerial, kOneRegisterReply)), 1235);

  // The next board is in at once; serials step by the number of devices.
  station.Swap(0, milliseconds(0));
  EXPECT_EQ(SerialIn(first.Ask(kReadSerial, kOneRegisterReply)), 1238);
  const std::vector<uint8_t> flash = station.Device(0).Flash();
  EXPECT_TRUE(std::all_of(flash.begin(), flash.end(), [](uint8_t b) { return b == 0xFF; }));
  const auto boards = station.Device(0).Boards();
  ASSERT_EQ(boards.size(), 3u);
  EXPECT_EQ(boards[0].SerialNo, 1234);
  EXPECT_EQ(boards[1].SerialNo, 1236);
  EXPECT_EQ(boards[2].SerialNo, 1238);
  EXPECT_EQ(station.Device(1).Boards().size(), 1u);
  station.Stop();
}

}  // namespace
