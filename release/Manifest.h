#pragma once
// The manifest of a release package (manifest.json): what the firmware is,
// which product it is for, and who made the package when. The signature
// covers its bytes exactly as written, so it is read from those bytes and
// never written again from what was read.

#include <cstdint>
#include <string>
#include <string_view>

#include "Product.h"

// The one format this tool writes and reads; a manifest of another is refused.
inline constexpr int kManifestFormatVersion = 1;
// A manifest is small; a larger entry is not read.
inline constexpr std::size_t kMaxManifestBytes = 64 * 1024;

struct TManifest {
  int FormatVersion = kManifestFormatVersion;
  TProduct Product;
  std::string FirmwareName;    // the firmware entry's name, a plain file name
  std::string FirmwareFormat;  // "hex", "srec", "elf" or "bin", as --format takes them
  uint32_t FirmwareAddress = 0;  // "bin" only: where the image starts
  uint64_t FirmwareSize = 0;
  std::string FirmwareSha256;    // lowercase hexadecimal
  std::string Version;           // the firmware's release version, as given
  std::string Created;           // UTC, "2027-01-05T02:30:00Z"
  std::string ToolVersion;
  std::string Notes;
  std::string SignerFingerprint;  // SHA-256 of the signer's public key (DER), lowercase hexadecimal
};

// The manifest as JSON text, keys in a fixed order, ending in a newline.
std::string WriteManifest(const TManifest& manifest);

// Reads a manifest; false with `error` set when the text is no JSON object,
// its format version is not this tool's, or a member is missing, of the
// wrong type or out of range. Unknown members are refused too: a signed
// field this tool would not look at must not pass unseen.
bool ReadManifest(std::string_view text, TManifest* manifest, std::string* error);

// A name for an entry of the package: not empty, no folder part, no "..",
// no control characters. Empty when it is one, else why not.
std::string EntryNameProblem(std::string_view name);
