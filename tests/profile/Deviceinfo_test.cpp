#include "Deviceinfo.h"

#include <gtest/gtest.h>

namespace {

TDeviceInfo Info(std::initializer_list<std::pair<std::size_t, uint16_t>> words) {
  TDeviceInfo info;
  for (auto [index, value] : words) info[index] = value;
  return info;
}

struct TCompareCase {
  const char* Name;
  TDeviceInfo Device;
  TDeviceInfo Profile;
  uint16_t Mask;
  TMismatchGroup_t Group;
};

void PrintTo(const TCompareCase& c, std::ostream* out) { *out << '"' << c.Name << '"'; }

class CompareDevice : public ::testing::TestWithParam<TCompareCase> {};

TEST_P(CompareDevice, MaskAndFirstGroup) {
  const auto& c = GetParam();
  uint16_t mask = CompareDeviceInfo(c.Device, c.Profile);
  EXPECT_EQ(mask, c.Mask);
  EXPECT_EQ(FirstMismatchGroup(mask), c.Group);
}

constexpr std::size_t kVendor = 0, kModel = 3, kVersion = 4, kRevision = 5, kSerial = 6, kPcbRevision = 8,
                      kPcbAssembly = 9, kCpuSpeed = 12, kBoot = 13, kDate0 = 14, kDate1 = 15;

INSTANTIATE_TEST_SUITE_P(
    Fields, CompareDevice,
    ::testing::Values(
        TCompareCase{"EmptyProfileAcceptsAll", Info({{kVendor, 9}, {kDate1, 3}}), Info({}), 0, mgNone},
        TCompareCase{"WholeWordEqual", Info({{kVendor, 0x1A2B}}), Info({{kVendor, 0x1A2B}}), 0, mgNone},
        TCompareCase{"WholeWordLowByteDiffers", Info({{kSerial, 0x0102}}), Info({{kSerial, 0x0103}}), 1u << kSerial,
                     mgUnsupported},
        TCompareCase{"VersionSameHighByte", Info({{kVersion, 0x01FF}}), Info({{kVersion, 0x0102}}), 0, mgNone},
        TCompareCase{"VersionOtherHighByte", Info({{kVersion, 0x0201}}), Info({{kVersion, 0x0102}}), 1u << kVersion,
                     mgUnsupported},
        // Only the high byte is tested for the wildcard too.
        TCompareCase{"VersionLowByteOnlyChecksNothing", Info({{kVersion, 0x0500}}), Info({{kVersion, 0x00FF}}), 0,
                     mgNone},
        TCompareCase{"EveryHighByteField", Info({{kRevision, 0x0100}, {kPcbRevision, 0x0100}, {kPcbAssembly, 0x0100}}),
                     Info({{kRevision, 0x0200}, {kPcbRevision, 0x0200}, {kPcbAssembly, 0x0200}}),
                     (1u << kRevision) | (1u << kPcbRevision) | (1u << kPcbAssembly), mgUnsupported},
        TCompareCase{"BootRevisionHighByte", Info({{kBoot, 0x0305}}), Info({{kBoot, 0x03AA}}), 0, mgNone},
        TCompareCase{"BootRevisionDiffers", Info({{kBoot, 0x0405}}), Info({{kBoot, 0x0305}}), 1u << kBoot,
                     mgBootRevision},
        TCompareCase{"DateWildcard", Info({{kDate0, 6}}), Info({{kDate0, 0}}), 0, mgNone},
        TCompareCase{"DateDiffers", Info({{kDate0, 6}}), Info({{kDate0, 5}}), 1u << kDate0, mgDate},
        TCompareCase{"Date1Differs", Info({{kDate1, 6}}), Info({{kDate1, 5}}), 1u << kDate1, mgDate},
        TCompareCase{"DeviceZeroAgainstProfileValue", Info({}), Info({{kCpuSpeed, 8}}), 1u << kCpuSpeed, mgUnsupported},
        // Several groups at once: the earliest group names the message.
        TCompareCase{"ModelBeatsTheRest", Info({{kModel, 1}, {kVersion, 0x0100}, {kBoot, 0x0100}, {kDate0, 1}}),
                     Info({{kModel, 2}, {kVersion, 0x0200}, {kBoot, 0x0200}, {kDate0, 2}}),
                     (1u << kModel) | (1u << kVersion) | (1u << kBoot) | (1u << kDate0), mgUnknownDevice},
        TCompareCase{"VersionBeatsBootAndDate", Info({{kVersion, 0x0100}, {kBoot, 0x0100}, {kDate0, 1}}),
                     Info({{kVersion, 0x0200}, {kBoot, 0x0200}, {kDate0, 2}}),
                     (1u << kVersion) | (1u << kBoot) | (1u << kDate0), mgUnsupported},
        TCompareCase{"BootBeatsDate", Info({{kBoot, 0x0100}, {kDate1, 1}}), Info({{kBoot, 0x0200}, {kDate1, 2}}),
                     (1u << kBoot) | (1u << kDate1), mgBootRevision}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DeviceInfoWords, IndexFollowsTheRegisterOrder) {
  TDeviceInfo info;
  for (std::size_t i = 0; i < TDeviceInfo::kWordCount; ++i) info[i] = static_cast<uint16_t>(0x100 + i);
  EXPECT_EQ(info.VendorId, 0x100);
  EXPECT_EQ(info.Version, 0x104);
  EXPECT_EQ(info.CpuSpeed, 0x10C);
  EXPECT_EQ(info.BootRevision, 0x10D);
  EXPECT_EQ(info.Date1, 0x10F);
  EXPECT_STREQ(TDeviceInfo::FieldNames()[13], "BootRevision");
}

}  // namespace
