#include "Profilebridge.h"

#include "Deviceprofile.h"
#include "Pathtext.h"

void ReadProfile(const QString& path) {
  if (path.isEmpty())
    ReadDeviceProfile();
  else
    ReadDeviceProfile(PathBytes(path));
}

QString ProfileDeviceName() { return QString::fromStdString(DeviceProfile().DeviceName); }

QString ProfileFirmwareFile() { return PathText(DeviceProfile().FirmwareFile); }

void SetProfileFirmwareFile(const QString& path) { DeviceProfile().FirmwareFile = PathBytes(path); }

uint16_t CompareWithProfile(const TIdentificationWords& words) {
  TDeviceInfo device;
  for (size_t i = 0; i < TDeviceInfo::kWordCount; ++i) device[i] = words[i];
  return CompareDeviceInfo(device, DeviceProfile().SupportedDevice);
}
