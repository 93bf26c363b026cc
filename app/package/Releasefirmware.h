#pragma once
// A release package where a front end takes a firmware file: the package
// checked (container, signature by a trusted key, manifest, digest) and its
// firmware written to a private temporary folder under the manifest's name,
// with the reader the manifest names. The front ends then read the firmware
// from there as they read any file, by their own rules for a plain file.

#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "Imagereader.h"
#include "Packagecheck.h"
#include "Trustedkeys.h"

struct TReleaseFirmware {
  bool Failed = false;
  TPackageCheck FailedCheck = TPackageCheck::None;
  QString Error;  // "PATH: the reason", when it failed
  TOpenedPackage Opened;
  std::vector<TPublicKey> Trusted;  // Opened.Signer points into these
  std::unique_ptr<QTemporaryDir> Folder;
  QString FirmwarePath;  // the firmware, as written into Folder
  TImageReader Reader;   // the reader the manifest names
  QString Warning;       // trusted-keys folder files that were skipped

  QString Signer() const;  // the fingerprint of the key that signed it, else the manifest's
  // Its first 16 hexadecimal digits, as the windows show the signer.
  QString ShortSigner() const;
  QString Version() const;
  // The report's "package" object: file, version, firmware name and digest, signer, trusted.
  QJsonObject Json(const QString& packagePath) const;
};

// The name a release package's file ends in.
inline constexpr const char* kPackageSuffix = ".qpkg";

// Whether `path` names a release package: it ends in .qpkg, in any letter
// case. Told by the name alone: nothing is opened before the file's one reading.
bool IsPackagePath(const QString& path);

// Opens the package at `path`, trusting the public keys in `keyFiles` and
// those of the trusted-keys folder. `requireTrust`: a signature by no
// trusted key fails it (flash, verify, station, the windows, package
// verify); without it (package inspect) only the container and the
// manifest must read.
TReleaseFirmware OpenReleaseFirmware(const QString& path, const std::vector<std::string>& keyFiles,
                                     bool requireTrust);

// The check that failed, in the operator's words ("the signature").
QString PackageCheckText(TPackageCheck check);

// What the windows' Open dialogs offer: firmware files and release packages.
QString FirmwareOpenFilter();
