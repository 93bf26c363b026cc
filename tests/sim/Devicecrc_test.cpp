// The simulator's CRC and the tool's are written apart; on every frame they
// must give the same two bytes on the line, and those must be the ones the
// Modbus documents print.

#include "Devicecrc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modbuscrc.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct KnownFrame {
  const char* Name;
  Bytes Body;
  uint8_t First;  // the CRC's bytes in line order
  uint8_t Second;
};

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes AllByteValues() {
  Bytes b;
  for (int i = 0; i < 254; ++i) b.push_back(static_cast<uint8_t>(i));
  return b;
}

class KnownFrames : public testing::TestWithParam<KnownFrame> {};

TEST_P(KnownFrames, SimulatorAndToolSealAlike) {
  const KnownFrame& k = GetParam();
  Bytes device = k.Body;
  simcrc::Append(device);
  const Bytes tool = WithCrc16(k.Body);
  ASSERT_EQ(device.size(), k.Body.size() + 2);
  EXPECT_EQ(device[k.Body.size()], k.First);
  EXPECT_EQ(device[k.Body.size() + 1], k.Second);
  EXPECT_EQ(device, tool);
  EXPECT_TRUE(simcrc::Good(tool.data(), tool.size()));
  EXPECT_TRUE(HasGoodCrc16(device.data(), device.size()));
}

TEST_P(KnownFrames, EachRefusesAFlippedBitTheOtherRefuses) {
  const Bytes sealed = WithCrc16(GetParam().Body);
  for (size_t i = 0; i < sealed.size(); ++i)
    for (int bit = 0; bit < 8; ++bit) {
      Bytes damaged = sealed;
      damaged[i] ^= static_cast<uint8_t>(1u << bit);
      EXPECT_FALSE(simcrc::Good(damaged.data(), damaged.size())) << "byte " << i << " bit " << bit;
      EXPECT_FALSE(HasGoodCrc16(damaged.data(), damaged.size())) << "byte " << i << " bit " << bit;
    }
}

// Line bytes from the Modbus documents and the CRC catalogue (CRC-16/MODBUS
// of "123456789" is 0x4B37); the device's own frames; the longest body a
// frame carries, every byte value in turn.
INSTANTIATE_TEST_SUITE_P(
    Frames, KnownFrames,
    testing::Values(KnownFrame{"readTenRegisters", {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}, 0xC5, 0xCD},
                    KnownFrame{"specReadExample", {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}, 0x76, 0x87},
                    KnownFrame{"writeSingle", {0x01, 0x06, 0x00, 0x01, 0x00, 0x03}, 0x98, 0x0B},
                    KnownFrame{"catalogueCheck", Text("123456789"), 0x37, 0x4B},
                    KnownFrame{"bootStatusRead", {0xF7, 0x03, 0x10, 0x20, 0x00, 0x04}, 0x55, 0x95},
                    KnownFrame{"deviceIdentification", {0xF7, 0x2B, 0x0E, 0x01, 0x00}, 0xB8, 0x62},
                    KnownFrame{"allByteValues", AllByteValues(), 0x6C, 0x57}),
    [](const testing::TestParamInfo<KnownFrame>& info) { return std::string(info.param.Name); });

TEST(DeviceCrc, ComputeGivesTheRegisterAsPrinted) {
  EXPECT_EQ(simcrc::Compute(Text("123456789").data(), 9), 0x4B37);
  EXPECT_EQ(simcrc::Compute(nullptr, 0), 0xFFFF);
}

// As the tool's check: a frame carries at least one byte before its CRC.
TEST(DeviceCrc, FramesTooShortToCarryOneByteAreBad) {
  const uint8_t bytes[] = {0xFF, 0xFF};
  for (size_t length = 0; length <= 2; ++length) {
    EXPECT_FALSE(simcrc::Good(bytes, length)) << length;
    EXPECT_FALSE(HasGoodCrc16(bytes, length)) << length;
  }
}

}  // namespace
