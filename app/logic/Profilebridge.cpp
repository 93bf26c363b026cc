#include "Profilebridge.h"

#include "Deviceprofile.h"

void ReadProfile(const QString& path) {
  if (path.isEmpty())
    ReadDeviceProfile();
  else
    ReadDeviceProfile(path.toStdString());
}

QString ProfileDeviceName() { return QString::fromStdString(DeviceProfile().DeviceName); }

QString ProfileFirmwareFile() { return QString::fromStdString(DeviceProfile().FirmwareFile); }

void SetProfileFirmwareFile(const QString& path) { DeviceProfile().FirmwareFile = path.toStdString(); }

uint16_t CompareWithProfile(const TIdentificationWords& words) {
  TDeviceInfo device;
  for (size_t i = 0; i < TDeviceInfo::kWordCount; ++i) device[i] = words[i];
  return CompareDeviceInfo(device, DeviceProfile().SupportedDevice);
}
