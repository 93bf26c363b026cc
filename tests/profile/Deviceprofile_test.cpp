#include "Deviceprofile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A working directory of its own, as setup.ini is looked up relative to it.
class DeviceProfileFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quarnel-profile-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    FDir = pattern;
    FOldDir = fs::current_path();
    fs::current_path(FDir);
  }
  void TearDown() override {
    fs::current_path(FOldDir);
    fs::remove_all(FDir);
  }
  void WriteSetup(const std::string& text, const std::string& name = "setup.ini") {
    std::ofstream(FDir / name, std::ios::binary) << text;
  }
  fs::path FDir, FOldDir;
};

TEST_F(DeviceProfileFile, ProcessProfileStartsAsDeviceAndReadsTheWorkingDirectory) {
  // Before anything is read (the process profile starts as a fresh one).
  EXPECT_EQ(TDeviceProfile{}.DeviceName, "device");
  EXPECT_EQ(&DeviceProfile(), &DeviceProfile());
  WriteSetup(
      "[Device]\nDevice name=Pump\n[Firmware]\nFile name=C:\\fw\\pump;v2,final.hex\n"
      "[Supported device]\nVendorId=0x1A2B\nFactoryId=$10\nType=6699\nModel=70000\nVersion=0x0102\n"
      "Revision=abc\nSerialNo=0x\nPcbId=-1\nPcbRevision=1\nPcbAssembly=2\nPcbSerialNo=3\nCpuId=4\nCpuSpeed=5\n"
      "BootRevision=0x0300\nDate0=7\nDate1=8\n");
  ReadDeviceProfile();
  const TDeviceProfile& p = DeviceProfile();
  EXPECT_EQ(p.DeviceName, "Pump");
  EXPECT_EQ(p.FirmwareFile, "C:\\fw\\pump;v2,final.hex");
  const TDeviceInfo& d = p.SupportedDevice;
  EXPECT_EQ(d.VendorId, 0x1A2B);
  EXPECT_EQ(d.FactoryId, 0x10);
  EXPECT_EQ(d.Type, 0x1A2B);
  EXPECT_EQ(d.Model, 4464);
  EXPECT_EQ(d.Version, 0x0102);
  EXPECT_EQ(d.Revision, 0);
  EXPECT_EQ(d.SerialNo, 0);
  EXPECT_EQ(d.PcbId, 0xFFFF);
  EXPECT_EQ(d.PcbRevision, 1);
  EXPECT_EQ(d.PcbAssembly, 2);
  EXPECT_EQ(d.PcbSerialNo, 3);
  EXPECT_EQ(d.CpuId, 4);
  EXPECT_EQ(d.CpuSpeed, 5);
  EXPECT_EQ(d.BootRevision, 0x0300);
  EXPECT_EQ(d.Date0, 7);
  EXPECT_EQ(d.Date1, 8);

  // A later read without a file falls back to the defaults.
  fs::remove(FDir / "setup.ini");
  ReadDeviceProfile();
  EXPECT_EQ(DeviceProfile().DeviceName, "Device");
  EXPECT_EQ(DeviceProfile().FirmwareFile, "");
  EXPECT_EQ(DeviceProfile().SupportedDevice, TDeviceInfo{});
  EXPECT_EQ(CompareDeviceInfo(TDeviceInfo{.VendorId = 7, .Date1 = 9}, DeviceProfile().SupportedDevice), 0);
}

TEST_F(DeviceProfileFile, EmptyDeviceNameGivesDevice) {
  WriteSetup("[Device]\nDevice name=\n");
  EXPECT_EQ(LoadDeviceProfile("setup.ini").DeviceName, "Device");
  WriteSetup("[Device]\nDevice name=   \n");
  EXPECT_EQ(LoadDeviceProfile("setup.ini").DeviceName, "Device");
}

TEST_F(DeviceProfileFile, GarbageAndDirectoriesGiveDefaults) {
  WriteSetup(std::string("\0\xff[[[=]]\n\x01=\x02\n", 13));
  TDeviceProfile garbage = LoadDeviceProfile("setup.ini");
  EXPECT_EQ(garbage.DeviceName, "Device");
  EXPECT_EQ(garbage.SupportedDevice, TDeviceInfo{});
  TDeviceProfile directory = LoadDeviceProfile(FDir.string());
  EXPECT_EQ(directory.DeviceName, "Device");
  EXPECT_EQ(directory.FirmwareFile, "");
}

TEST_F(DeviceProfileFile, OtherFileForTheCommandLine) {
  WriteSetup("[device]\ndevice NAME=Valve\n", "other.ini");
  ReadDeviceProfile((FDir / "other.ini").string());
  EXPECT_EQ(DeviceProfile().DeviceName, "Valve");
}

}  // namespace
