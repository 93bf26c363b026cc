#pragma once
// A release package where a command takes a firmware file: the package
// opened as the windows open it (Releasefirmware.h), with the keys of
// --trusted-key, and its firmware put through the same check a plain
// firmware file gets. The commands then read the firmware from there as
// they read any file.

#include <QString>

#include "Firmwarecheck.h"
#include "Options.h"
#include "Releasefirmware.h"

struct PackageFirmware : TReleaseFirmware {
  FirmwareFormat Format;        // the reader the manifest names
  FirmwareFileCheck FileCheck;  // the firmware's check as a plain file's
};

// Whether `path` is to be read as a release package: its name ends in
// .qpkg (in any letter case) and --format forced no reader.
bool IsPackageFile(const QString& path, const FirmwareFormat& format);

// Opens the package at `path`. `requireTrust`: a signature by no trusted
// key fails it (flash, verify, station, package verify); without it
// (package inspect) only the container and the manifest must read.
PackageFirmware OpenPackageFirmware(const QString& path, const CommonOptions& common, bool requireTrust);
