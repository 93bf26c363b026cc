#pragma once
// Section windows for the firmware reader harnesses (hex, srec, elf): byte 0
// of an input picks one, so every reader meets the same edges.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Hexfile.h"

namespace fuzzimage {

struct TWindow {
  uint32_t Base;
  uint32_t PageCount;
  uint32_t PageSize;
};

inline constexpr std::array<TWindow, 8> kWindows = {{
    {0, 16, 16},
    {0, 256, 256},  // the whole first 64 KiB
    {0x810000, 4, 64},
    {0x10000, 8, 32},
    {0x0FFF0, 2, 16},      // across a 64 KiB boundary
    {0xFFFFFF00, 1, 256},  // the top of the address space
    {0x100, 0, 16},        // no pages at all
    {0x12340, 3, 7},       // odd page size
}};

inline void Check(bool condition, const char* harness, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz-%s: %s\n", harness, what);
    std::abort();
  }
}

inline bool SameImage(const THexFile& a, const THexFile& b) {
  return a.DataCount() == b.DataCount() && a.Size() == b.Size() && std::equal(a.Data(), a.Data() + a.Size(), b.Data());
}

// IsPageUsed and GetPage answer from the image, and refuse the page past the
// end and a buffer too short.
inline void CheckPages(const THexFile& image, const TWindow& w, const char* harness) {
  std::vector<uint8_t> page(w.PageSize + 1);
  const std::vector<uint8_t> blank(w.PageSize, 0xFF);
  for (uint32_t p = 0; p < w.PageCount; ++p) {
    Check(image.GetPage(p, page.data(), page.size()) == 0, harness, "GetPage refused a page");
    const bool used = std::memcmp(page.data(), blank.data(), w.PageSize) != 0;
    Check(image.IsPageUsed(p) == used, harness, "IsPageUsed disagrees with the page");
    if (w.PageSize > 0) Check(image.GetPage(p, page.data(), w.PageSize - 1) == -2, harness, "short buffer accepted");
  }
  Check(image.IsPageUsed(w.PageCount), harness, "page past the end reads as blank");
  Check(image.GetPage(w.PageCount, page.data(), page.size()) == -1, harness, "page past the end copied");
  if (w.PageCount == 0) Check(image.DataCount() == 0, harness, "data stored in a window without pages");
}

// A file of this process's own for the readings from a file.
inline const std::string& TempFile() {
  static const std::string path = [] {
    std::string pattern = "/tmp/fuzz-image-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd >= 0) ::close(fd);
    return pattern;
  }();
  return path;
}

// Writes the bytes to TempFile(); false when that fails.
inline bool WriteTempFile(const uint8_t* data, std::size_t size) {
  FILE* f = std::fopen(TempFile().c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && written;
}

}  // namespace fuzzimage
