#pragma once
// The command line's use of the device profile: reading it for the commands
// that do not create the windows, comparing a device with it in the window's
// words, and making the file named on the command line the profile's
// firmware file.

#include <QString>
#include <array>
#include <cstdint>

void LoadProfile(const QString& path);
QString DeviceNameOfProfile();
uint16_t CompareWithProfileWords(const std::array<uint16_t, 16>& words);
// The text of the first group of the mask that has a bit set; empty for 0.
QString MismatchText(uint16_t mask);
void OverrideFirmwareFile(const QString& path);
