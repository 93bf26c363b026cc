#pragma once
// A release package where a command takes a firmware file: the package
// checked (container, signature by a trusted key, manifest, digest), its
// firmware written to a private temporary folder under the manifest's name,
// and that file put through the same check a plain firmware file gets. The
// commands then read the firmware from there as they read any file.

#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "Firmwarecheck.h"
#include "Options.h"
#include "Packagecheck.h"
#include "Trustedkeys.h"

struct PackageFirmware {
  bool Failed = false;
  TPackageCheck FailedCheck = TPackageCheck::None;
  QString Error;  // "PATH: the reason", when it failed
  TOpenedPackage Opened;
  std::vector<TPublicKey> Trusted;  // Opened.Signer points into these
  std::unique_ptr<QTemporaryDir> Folder;
  QString FirmwarePath;        // the firmware, as written into Folder
  FirmwareFormat Format;       // the reader the manifest names
  FirmwareFileCheck FileCheck;  // the firmware's check as a plain file's
  QString Warning;             // trusted-keys folder files that were skipped

  QString Signer() const;  // the fingerprint of the key that signed it, else the manifest's
  // The report's "package" object: file, version, firmware name and digest, signer, trusted.
  QJsonObject Json(const QString& packagePath) const;
};

// The name a release package's file ends in.
inline constexpr const char* kPackageSuffix = ".qpkg";

// Whether `path` is to be read as a release package: its name ends in
// .qpkg (in any letter case) and --format forced no reader.
bool IsPackageFile(const QString& path, const FirmwareFormat& format);

// Opens the package at `path`. `requireTrust`: a signature by no trusted
// key fails it (flash, verify, station, package verify); without it
// (package inspect) only the container and the manifest must read.
PackageFirmware OpenPackageFirmware(const QString& path, const CommonOptions& common, bool requireTrust);
