#pragma once
// The device family this tool serves, read once from setup.ini.

#include <string>
#include <vector>

#include "Deviceinfo.h"

class TIniFile;

struct TDeviceProfile {
  std::string DeviceName = "device";  // shown to the operator
  std::string FirmwareFile;           // offered once a device is accepted
  TDeviceInfo SupportedDevice;        // 0 in a field accepts any value
};

// The sections of setup.ini and the keys read from each, as the reader
// knows them (names compare regardless of letter case).
struct TProfileSection {
  std::string Name;
  std::vector<std::string> Keys;
};
const std::vector<TProfileSection>& ProfileSections();

// The one profile of the process.
TDeviceProfile& DeviceProfile();

// The profile a setup.ini file describes. Nothing is reported: a missing or
// unreadable file, missing keys and unparsable numbers all give the defaults
// ("Device", no firmware file, every field 0).
TDeviceProfile LoadDeviceProfile(const std::string& fileName);

// The profile that the entries of an INI text describe.
TDeviceProfile MakeDeviceProfile(const TIniFile& ini);

// Reads "./setup.ini" (relative to the working directory) into DeviceProfile().
void ReadDeviceProfile();
// The same from another file (the command line's --config).
void ReadDeviceProfile(const std::string& fileName);
