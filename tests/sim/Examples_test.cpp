// The shipped examples fit the simulated board: setup.ini accepts its
// identification, and firmware.hex reads into both of its sections.

#include <gtest/gtest.h>

#include "Deviceconfig.h"
#include "Deviceinfo.h"
#include "Deviceprofile.h"
#include "Hexfile.h"

namespace {

const std::string kExamples = QUARNEL_EXAMPLES_DIR;

TEST(Examples, SetupIniAcceptsTheSimulatedBoard) {
  const TDeviceProfile profile = LoadDeviceProfile(kExamples + "/setup.ini");
  EXPECT_EQ(profile.DeviceName, "Quarnel demo board");
  EXPECT_EQ(profile.FirmwareFile, "");
  // Not a profile of wildcards only: the family words are configured.
  EXPECT_NE(profile.SupportedDevice.VendorId, 0);
  EXPECT_NE(profile.SupportedDevice.Model, 0);

  TDeviceInfo board;
  const TDeviceConfig config = DefaultDeviceConfig();
  for (size_t i = 0; i < TDeviceInfo::kWordCount; ++i) board[i] = config.Identification[i];
  EXPECT_EQ(CompareDeviceInfo(board, profile.SupportedDevice), 0);
  board.VendorId ^= 1;
  EXPECT_NE(CompareDeviceInfo(board, profile.SupportedDevice), 0);
}

std::vector<uint32_t> UsedPages(const TSimSection& s) {
  THexFile image(s.StartAddress, s.PageCount, s.PageSize);
  EXPECT_EQ(image.Open(kExamples + "/firmware.hex"), 0);
  EXPECT_EQ(image.Parse(), 0);
  image.Close();
  std::vector<uint32_t> used;
  for (uint32_t p = 0; p < s.PageCount; ++p)
    if (image.IsPageUsed(p)) used.push_back(p);
  return used;
}

TEST(Examples, FirmwareFillsFlashAndEepromPages) {
  const TDeviceConfig config = DefaultDeviceConfig();
  EXPECT_EQ(UsedPages(config.Flash), (std::vector<uint32_t>{0, 1, 2, 200}));
  EXPECT_EQ(UsedPages(config.Eeprom), (std::vector<uint32_t>{0, 1}));
}

}  // namespace
