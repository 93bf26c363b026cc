#pragma once
// Reads a device description (--device FILE) over a configuration:
//
//   [Identification]   VendorId ... Date1, the names of setup.ini's "Supported device"
//   [Objects]          VendorName, ProductCode, MajorMinorRevision, VendorUrl,
//                      ProductName, ModelName, UserApplicationName
//   [Flash], [Eeprom]  Start, PageSize, PageCount, Kind, AuxAddress, AuxValue
//   [Bootloader]       Version, BootFlag
//
// Names match regardless of case; numbers are decimal or 0x-hexadecimal.
// Keys left out keep the value they had. An unknown section or key, or a
// value that is not a number in range, is an error naming the line.

#include <string>

#include "Deviceconfig.h"

bool LoadDeviceIni(const std::string& path, TDeviceConfig* config, std::string* error);
bool ParseDeviceIni(const std::string& text, TDeviceConfig* config, std::string* error);

// Parses a whole unsigned number in decimal or with a 0x prefix, at most `max`.
bool ParseUnsigned(const std::string& text, uint64_t max, uint64_t* value);
