// The release manifest's reader on arbitrary text: it never reads past the
// text or crashes, and a manifest it reads is written again into a text it
// reads to the same manifest.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "Manifest.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz-manifest: %s\n", what);
    std::abort();
  }
}

bool Same(const TManifest& a, const TManifest& b) {
  return a.FormatVersion == b.FormatVersion && a.Product == b.Product && a.FirmwareName == b.FirmwareName &&
         a.FirmwareFormat == b.FirmwareFormat && a.FirmwareAddress == b.FirmwareAddress &&
         a.FirmwareSize == b.FirmwareSize && a.FirmwareSha256 == b.FirmwareSha256 && a.Version == b.Version &&
         a.Created == b.Created && a.ToolVersion == b.ToolVersion && a.Notes == b.Notes &&
         a.SignerFingerprint == b.SignerFingerprint;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TManifest manifest;
  std::string error;
  if (!ReadManifest(text, &manifest, &error)) {
    Check(!error.empty(), "a refused manifest says why");
    return 0;
  }
  Check(manifest.FormatVersion == kManifestFormatVersion, "only the known format version reads");
  Check(EntryNameProblem(manifest.FirmwareName).empty(), "the firmware's name is a plain file name");
  TManifest again;
  Check(ReadManifest(WriteManifest(manifest), &again, &error), "a written manifest reads");
  Check(Same(manifest, again), "a written manifest reads to the same");
  return 0;
}
