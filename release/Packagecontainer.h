#pragma once
// The zip file of a release package: exactly three entries, manifest.json,
// manifest.sig and the firmware file, side by side with no folders.
// Reading trusts nothing of the file: every entry is read through a bounded
// buffer, against its stated size and a fixed limit.

#include <cstdint>
#include <string>

inline constexpr const char* kManifestEntry = "manifest.json";
inline constexpr const char* kSignatureEntry = "manifest.sig";
// No entry may inflate to more than this, whatever the zip says of it; a
// firmware file that large would not fit any device this tool writes.
inline constexpr uint64_t kMaxEntryBytes = 64ull << 20;
// Nor is a package file larger than this read at all.
inline constexpr uint64_t kMaxPackageBytes = 96ull << 20;

struct TPackageEntries {
  std::string Manifest;
  std::string Signature;
  std::string FirmwareName;
  std::string Firmware;
  int64_t ModifiedTime = 0;  // the entries' time stamp, seconds since 1970 (written only)
};

// Reads the entries of a package from its bytes. false with `error` set
// when the zip cannot be read whole (truncated, damaged, a CRC that does not
// hold), or when an entry is a folder or a link, has a name with a folder
// part, "..", or a drive, is there twice, is larger than its stated size or
// than kMaxEntryBytes, or when the entries are not manifest.json,
// manifest.sig and one file beside them.
bool ReadPackageContainer(const std::string& zipBytes, TPackageEntries* entries, std::string* error);

// Writes the package to `path`, replacing a file there only once the whole
// zip is written. false with `error` set; nothing is left at `path` then.
bool WritePackageContainer(const std::string& path, const TPackageEntries& entries, std::string* error);
