#include "Inifile.h"

#include <gtest/gtest.h>

namespace {

const std::string kLongPath =
    "/media/firmware builds/release;candidate,2 (50% faster)/" + std::string(300, 'd') + "/image=v2;final.hex";

TEST(IniFile, ValuesSurviveAsTheyStand) {
  TIniFile ini("[Firmware]\nFile name=" + kLongPath + "\n");
  EXPECT_EQ(ini.ReadString("Firmware", "File name", ""), kLongPath);
}

TEST(IniFile, NamesMatchRegardlessOfCase) {
  TIniFile ini("[supported DEVICE]\nvendorid=5\n[Device]\nDEVICE NAME=Pump\n");
  EXPECT_EQ(ini.ReadString("Supported device", "VendorId", ""), "5");
  EXPECT_EQ(ini.ReadString("device", "device name", ""), "Pump");
}

TEST(IniFile, LayoutDetails) {
  const std::string text =
      "\xEF\xBB\xBF[Device]\r\n"
      "; a comment = not a key\r\n"
      "# another = comment\r\n"
      "\r\n"
      "   Device name   =  Pump 3000 ; not a comment  \r\n"
      "a line without equals\r\n"
      "=no key\r\n"
      "Empty=\r\n"
      "Quoted=\"  spaced  \"\r\n"
      "Equals=a=b\r\n"
      "[ Firmware ]   trailing\r\n"
      "File name=first.hex\r\n"
      "File name=second.hex\r\n"
      "[Broken\r\n"
      "Still=firmware\r\n"
      "[Device]\r\n"
      "Device name=Later\r\n"
      "Other=kept";
  TIniFile ini(text);
  EXPECT_EQ(ini.ReadString("Device", "Device name", ""), "Pump 3000 ; not a comment");
  EXPECT_FALSE(ini.Find("Device", "; a comment"));
  EXPECT_FALSE(ini.Find("Device", "# another"));
  EXPECT_FALSE(ini.Find("Device", ""));
  EXPECT_EQ(ini.Find("Device", "Empty"), std::optional<std::string>(""));
  EXPECT_EQ(ini.ReadString("Device", "Quoted", ""), "  spaced  ");
  EXPECT_EQ(ini.ReadString("Device", "Equals", ""), "a=b");
  EXPECT_EQ(ini.ReadString("Firmware", "File name", ""), "first.hex");  // the first wins
  EXPECT_EQ(ini.ReadString("Firmware", "Still", ""), "firmware");
  EXPECT_EQ(ini.ReadString("Device", "Other", ""), "kept");  // sections merge
  EXPECT_EQ(ini.ReadString("Device", "Missing", "fallback"), "fallback");
}

TEST(IniFile, MissingFileHasNoEntries) {
  TIniFile ini;
  EXPECT_FALSE(ini.Load("/nonexistent/setup.ini"));
  EXPECT_FALSE(ini.Find("Device", "Device name"));
}

TEST(IniFile, BinaryGarbageIsHarmless) {
  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
  TIniFile ini(garbage);
  EXPECT_EQ(ini.ReadString("Device", "Device name", "Device"), "Device");
}

}  // namespace
