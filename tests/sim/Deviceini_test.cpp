// Reading a device description file.

#include "Deviceini.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceIni, KeysOverrideTheirValuesOnly) {
  TDeviceConfig c = DefaultDeviceConfig();
  std::string error;
  ASSERT_TRUE(
      ParseDeviceIni("; a board\n"
                     "[Identification]\nvendorid = 0x1A2B\nDate1=7\n"
                     "[OBJECTS]\nProductName=Other board\n"
                     "[Flash]\nStart=0x8000\nPageSize=128\nPageCount=512\nKind=3\n"
                     "[Eeprom]\nAuxAddress=0x12345678\n"
                     "[Bootloader]\nVersion=11\nBootFlag=0\n",
                     &c, &error))
      << error;
  EXPECT_EQ(c.Identification[0], 0x1A2B);
  EXPECT_EQ(c.Identification[1], DefaultDeviceConfig().Identification[1]);
  EXPECT_EQ(c.Identification[15], 7);
  EXPECT_EQ(c.Objects[4], "Other board");
  EXPECT_EQ(c.Objects[0], "Quarnel Devices");
  EXPECT_EQ(c.Flash.StartAddress, 0x8000u);
  EXPECT_EQ(c.Flash.PageSize, 128);
  EXPECT_EQ(c.Flash.PageCount, 512);
  EXPECT_EQ(c.Flash.Kind, 3);
  EXPECT_EQ(c.Eeprom.AuxAddress, 0x12345678u);
  EXPECT_EQ(c.Eeprom.PageSize, 32);
  EXPECT_EQ(c.BootloaderVersion, 11);
  EXPECT_EQ(c.BootFlag, 0);
}

struct BadRow {
  const char* text;
  const char* message;
};

std::ostream& operator<<(std::ostream& os, const BadRow& r) { return os << r.message; }

class DeviceIniErrors : public ::testing::TestWithParam<BadRow> {};

TEST_P(DeviceIniErrors, AreRefusedWithTheReason) {
  TDeviceConfig c = DefaultDeviceConfig();
  std::string error;
  EXPECT_FALSE(ParseDeviceIni(GetParam().text, &c, &error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Files, DeviceIniErrors,
                         ::testing::Values(BadRow{"[Identification]\nVendorId=abc\n", "line 2: 'abc' is not a number"},
                                           BadRow{"[Identification]\nVendorId=70000\n", "line 2: value out of range"},
                                           BadRow{"[Identification]\nColour=1\n", "unknown identification word"},
                                           BadRow{"[Radio]\n", "unknown section"},
                                           BadRow{"VendorId=1\n", "outside any section"},
                                           BadRow{"[Flash\n", "unterminated"},
                                           BadRow{"[Flash]\nPageSize=255\n", "page size must be even"},
                                           BadRow{"[Flash]\nPageSize=0\n", "page size must be even"},
                                           BadRow{"[Flash]\nStart=0x100000000\n", "not a number"},
                                           BadRow{"[Objects]\nNickname=x\n", "unknown object"},
                                           BadRow{"[Bootloader]\nVersion\n", "expected key=value"}));

TEST(DeviceIni, MissingFileIsAnError) {
  TDeviceConfig c;
  std::string error;
  EXPECT_FALSE(LoadDeviceIni("/nonexistent/device.ini", &c, &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
