// The release package's zip reader on arbitrary bytes: it never crashes or
// reads past them, never hands on more than its bound per entry, and what
// it hands on is the package's three entries with plain names.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Manifest.h"
#include "Packagecontainer.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz-package: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TPackageEntries entries;
  std::string error;
  if (!ReadPackageContainer(bytes, &entries, &error)) {
    Check(!error.empty(), "a refused package says why");
    return 0;
  }
  Check(entries.Manifest.size() <= kMaxManifestBytes, "the manifest stays within its bound");
  Check(entries.Signature.size() <= 1024, "the signature stays within its bound");
  Check(entries.Firmware.size() <= kMaxEntryBytes, "the firmware stays within its bound");
  Check(EntryNameProblem(entries.FirmwareName).empty() && entries.FirmwareName != kManifestEntry &&
            entries.FirmwareName != kSignatureEntry,
        "the firmware has a plain name of its own");
  return 0;
}
