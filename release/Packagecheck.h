#pragma once
// Opening a release package: its container read, its signature checked
// against the trusted keys over the manifest's exact bytes, the manifest
// read, and the firmware file held against the manifest's name, size and
// digest. Nothing of the firmware is handed on unless all of that holds.

#include <string>
#include <vector>

#include "Manifest.h"
#include "Packagecontainer.h"
#include "Signing.h"

// Which check a package failed.
enum class TPackageCheck {
  None,
  File,       // the package file cannot be read
  Container,  // not a zip of the package's three entries
  Manifest,   // the manifest cannot be read, or is of another format version
  Signature,  // no trusted key made the signature
  Firmware,   // the firmware is not the one the manifest describes
};

// "file", "container", "manifest", "signature", "firmware", as the --json report names them.
const char* PackageCheckName(TPackageCheck check);

struct TOpenedPackage {
  TPackageCheck Failed = TPackageCheck::None;
  std::string Error;  // why, when it failed
  TPackageEntries Entries;
  TManifest Manifest;
  bool ManifestRead = false;
  bool Signed = false;  // a trusted key made the signature
  const TPublicKey* Signer = nullptr;  // that key, one of `trusted`
};

// Reads and checks the package file at `path`. With `requireTrust` false
// (inspect) the signature is still checked against `trusted`, but a
// signature no trusted key made does not end the reading.
TOpenedPackage OpenPackage(const std::string& path, const std::vector<TPublicKey>& trusted, bool requireTrust);
