#pragma once
// The windows' and the command line's view of the device profile: the
// device name and firmware file as texts, and the comparison of the sixteen
// identification words as they are read from the device.

#include <QString>
#include <array>
#include <cstdint>

#include "Deviceinfo.h"

using TIdentificationWords = std::array<uint16_t, 16>;

// Reads the profile from `path`, or from ./setup.ini when it is empty.
void ReadProfile(const QString& path);
QString ProfileDeviceName();
QString ProfileFirmwareFile();
// Makes `path` the profile's firmware file (the command line's file wins over the profile's).
void SetProfileFirmwareFile(const QString& path);
uint16_t CompareWithProfile(const TIdentificationWords& words);
