#include "Deviceconfig.h"

const std::array<const char*, 16> kIdentificationNames = {
    "VendorId",    "FactoryId",   "Type",        "Model", "Version",  "Revision",     "SerialNo", "PcbId",
    "PcbRevision", "PcbAssembly", "PcbSerialNo", "CpuId", "CpuSpeed", "BootRevision", "Date0",    "Date1",
};

const std::array<const char*, 7> kObjectNames = {
    "VendorName", "ProductCode", "MajorMinorRevision", "VendorUrl", "ProductName", "ModelName", "UserApplicationName",
};

TDeviceConfig DefaultDeviceConfig() {
  TDeviceConfig c;
  // Keep in step with examples/setup.ini: the words configured there (non-zero)
  // must be the ones below.
  c.Identification = {
      0x5154,  // VendorId
      0x0001,  // FactoryId
      0x0010,  // Type
      0x0002,  // Model
      0x0103,  // Version 1.3
      0x0200,  // Revision 2.0
      1234,    // SerialNo
      0x0042,  // PcbId
      0x0100,  // PcbRevision
      0x0101,  // PcbAssembly
      5678,    // PcbSerialNo
      0x0587,  // CpuId
      16,      // CpuSpeed, MHz
      0x0A00,  // BootRevision
      2026,    // Date0, year
      0x0C18,  // Date1, month and day
  };
  c.Objects = {
      "Quarnel Devices", "QD-BL-247", "1.3", "quarnel.example.org", "Quarnel demo board", "QDB-1", "Bootloader 10",
  };
  c.Flash = TSimSection{0x00000000, 0, 1, 0, 256, 256};
  c.Eeprom = TSimSection{0x00810000, 0, 1, 0, 32, 32};
  return c;
}
