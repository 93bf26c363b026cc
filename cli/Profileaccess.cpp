#include "Profileaccess.h"

#include "Deviceinfo.h"
#include "Deviceprofile.h"

void LoadProfile(const QString& path) { ReadDeviceProfile(path.toStdString()); }

QString DeviceNameOfProfile() { return QString::fromStdString(DeviceProfile().DeviceName); }

uint16_t CompareWithProfileWords(const std::array<uint16_t, 16>& words) {
  TDeviceInfo device;
  for (size_t i = 0; i < words.size(); ++i) device[i] = words[i];
  return CompareDeviceInfo(device, DeviceProfile().SupportedDevice);
}

QString MismatchText(uint16_t mask) {
  switch (FirstMismatchGroup(mask)) {
    case mgNone: return {};
    case mgUnknownDevice: return QStringLiteral("Unknown Device");
    case mgUnsupported: return QStringLiteral("Unsupported Device");
    case mgBootRevision:
      return QStringLiteral("The bootloader in the device is unsupported.\n Please, check for application updates");
    case mgDate: return QStringLiteral("Out of date");
  }
  return {};
}

void OverrideFirmwareFile(const QString& path) { DeviceProfile().FirmwareFile = path.toStdString(); }
