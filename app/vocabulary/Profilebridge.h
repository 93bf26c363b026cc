#pragma once
// The windows' and the command line's view of the device profile: the
// device name and firmware file as texts, the comparison of the sixteen
// identification words as they are read from the device, and what reading
// the file found wrong with it.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

#include "Deviceinfo.h"
#include "Product.h"

using TIdentificationWords = std::array<uint16_t, 16>;

// Reads the profile from `path`, or from ./setup.ini when it is empty.
void ReadProfile(const QString& path);
QString ProfileDeviceName();
QString ProfileFirmwareFile();
// Makes `path` the profile's firmware file (the command line's file wins over the profile's).
void SetProfileFirmwareFile(const QString& path);
// The device against the profile and, while a release package is being
// written, against the package's product as well: the bits of both.
uint16_t CompareWithProfile(const TIdentificationWords& words);
// The product of the release package being written (nothing: no package).
void SetReleaseProduct(const std::optional<TProduct>& product);
const std::optional<TProduct>& ReleaseProductInUse();
// The profile's sixteen "Supported device" words (0: not compared).
TIdentificationWords ProfileWords();

// The profile's path as the last ReadProfile read it ("./setup.ini" when none was named).
QString ProfilePath();
// What the last ReadProfile found that lets devices through the profile's
// author may have meant to refuse, one line each ("line 1: no section ...").
// `unattended`: a missing file, and a profile that compares no
// identification word, are such findings too (the station's view; the main
// window and flash take them as "every device").
QStringList ProfileFindings(bool unattended);
