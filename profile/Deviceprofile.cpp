#include "Deviceprofile.h"

#include "Inifile.h"
#include "Profilecheck.h"
#include "Profilevalue.h"

namespace {
const char* const kDeviceSection = "Device";
const char* const kDeviceNameKey = "Device name";
const char* const kFirmwareSection = "Firmware";
const char* const kFileNameKey = "File name";
const char* const kSupportedSection = "Supported device";
}  // namespace

const std::vector<TProfileSection>& ProfileSections() {
  static const std::vector<TProfileSection> sections = [] {
    std::vector<TProfileSection> list = {
        {kDeviceSection, {kDeviceNameKey}}, {kFirmwareSection, {kFileNameKey}}, {kSupportedSection, {}}};
    for (const char* name : TDeviceInfo::FieldNames()) list.back().Keys.emplace_back(name);
    return list;
  }();
  return sections;
}

TDeviceProfile& DeviceProfile() {
  static TDeviceProfile profile;
  return profile;
}

TDeviceProfile LoadDeviceProfile(const std::string& fileName) {
  // One reading for the profile and its check; an unreadable file reads as an empty one.
  return CheckProfileFile(fileName).Profile;
}

TDeviceProfile MakeDeviceProfile(const TIniFile& ini) {
  TDeviceProfile profile;
  profile.DeviceName = ini.ReadString(kDeviceSection, kDeviceNameKey, "Device");
  if (profile.DeviceName.empty()) profile.DeviceName = "Device";
  profile.FirmwareFile = ini.ReadString(kFirmwareSection, kFileNameKey, "");
  const auto& names = TDeviceInfo::FieldNames();
  for (std::size_t i = 0; i < TDeviceInfo::kWordCount; ++i) {
    profile.SupportedDevice[i] = ParseProfileInteger(ini.ReadString(kSupportedSection, names[i], "0"));
  }
  return profile;
}

void ReadDeviceProfile() { ReadDeviceProfile("./setup.ini"); }

void ReadDeviceProfile(const std::string& fileName) { DeviceProfile() = LoadDeviceProfile(fileName); }
