#include "Deviceprofile.h"

#include "Inifile.h"
#include "Profilevalue.h"

TDeviceProfile& DeviceProfile() {
  static TDeviceProfile profile;
  return profile;
}

TDeviceProfile LoadDeviceProfile(const std::string& fileName) {
  TIniFile ini;
  ini.Load(fileName);  // an unreadable file reads as an empty one
  return MakeDeviceProfile(ini);
}

TDeviceProfile MakeDeviceProfile(const TIniFile& ini) {
  TDeviceProfile profile;
  profile.DeviceName = ini.ReadString("Device", "Device name", "Device");
  if (profile.DeviceName.empty()) profile.DeviceName = "Device";
  profile.FirmwareFile = ini.ReadString("Firmware", "File name", "");
  const auto& names = TDeviceInfo::FieldNames();
  for (std::size_t i = 0; i < TDeviceInfo::kWordCount; ++i) {
    profile.SupportedDevice[i] = ParseProfileInteger(ini.ReadString("Supported device", names[i], "0"));
  }
  return profile;
}

void ReadDeviceProfile() { ReadDeviceProfile("./setup.ini"); }

void ReadDeviceProfile(const std::string& fileName) { DeviceProfile() = LoadDeviceProfile(fileName); }
