// The HEX reader on arbitrary text. Byte 0 picks the section window, byte 1
// the block size of a second reading from memory in small pieces (and, with
// its two top bits, a third reading from a file); the rest is the text. All
// readings must agree, and the page queries must answer from the image.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Hexfile.h"

namespace {

struct TWindow {
  uint32_t Base;
  uint32_t PageCount;
  uint32_t PageSize;
};

constexpr std::array<TWindow, 8> kWindows = {{
    {0, 16, 16},
    {0, 256, 256},  // the whole first 64 KiB
    {0x810000, 4, 64},
    {0x10000, 8, 32},
    {0x0FFF0, 2, 16},  // across a 64 KiB boundary
    {0xFFFFFF00, 1, 256},  // the top of the address space
    {0x100, 0, 16},  // no pages at all
    {0x12340, 3, 7},  // odd page size
}};

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz-hex: %s\n", what);
    std::abort();
  }
}

bool SameOutcome(const THexFile& a, int resultA, const THexFile& b, int resultB) {
  return resultA == resultB && a.DataCount() == b.DataCount() && a.LastErrorLine() == b.LastErrorLine() &&
         a.Size() == b.Size() && std::equal(a.Data(), a.Data() + a.Size(), b.Data());
}

const std::string& TempFile() {
  static const std::string path = [] {
    std::string pattern = "/tmp/fuzz-hex-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd >= 0) ::close(fd);
    return pattern;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const TWindow& w = kWindows[data[0] % kWindows.size()];
  const std::size_t blockSize = 1 + (data[1] & 0x3F);
  const bool viaFile = (data[1] & 0xC0) == 0xC0;
  std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  THexFile whole(w.Base, w.PageCount, w.PageSize);
  int result = whole.ParseText(text);
  Check(result == 0 || result == -3 || result == -11, "unexpected result code");
  Check((result == 0) == (whole.LastErrorLine() == 0), "error line without error");

  THexFile pieces(w.Base, w.PageCount, w.PageSize);
  TMemoryTextSource source(text, blockSize);
  Check(SameOutcome(whole, result, pieces, pieces.Parse(source)), "block-wise reading differs");

  if (viaFile) {
    if (FILE* f = std::fopen(TempFile().c_str(), "wb")) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
      THexFile fromFile(w.Base, w.PageCount, w.PageSize);
      Check(fromFile.Open(TempFile()) == 0, "cannot open the written file");
      int fileResult = fromFile.Parse();
      Check(fromFile.Close() == 0, "close failed");
      Check(SameOutcome(whole, result, fromFile, fileResult), "file reading differs");
    }
  }

  std::vector<uint8_t> page(w.PageSize + 1);
  const std::vector<uint8_t> blank(w.PageSize, 0xFF);
  for (uint32_t p = 0; p < w.PageCount; ++p) {
    Check(whole.GetPage(p, page.data(), page.size()) == 0, "GetPage refused a page");
    bool used = std::memcmp(page.data(), blank.data(), w.PageSize) != 0;
    Check(whole.IsPageUsed(p) == used, "IsPageUsed disagrees with the page");
    if (w.PageSize > 0) Check(whole.GetPage(p, page.data(), w.PageSize - 1) == -2, "short buffer accepted");
  }
  Check(whole.IsPageUsed(w.PageCount), "page past the end reads as blank");
  Check(whole.GetPage(w.PageCount, page.data(), page.size()) == -1, "page past the end copied");
  if (w.PageCount == 0) Check(whole.DataCount() == 0, "data stored in a window without pages");
  return 0;
}
