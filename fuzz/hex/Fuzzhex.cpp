// The HEX reader on arbitrary text. Byte 0 picks the section window, byte 1
// the block size of a second reading from memory in small pieces (and, with
// its two top bits, a third reading from a file); the rest is the text. All
// readings must agree, and the page queries must answer from the image.
#include <string_view>

#include "../Imagewindows.h"
#include "Hexfile.h"

using namespace fuzzimage;

namespace {

bool SameOutcome(const THexFile& a, int resultA, const THexFile& b, int resultB) {
  return resultA == resultB && a.LastErrorLine() == b.LastErrorLine() && SameImage(a, b);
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
  Check(result == 0 || result == -3 || result == -11, "hex", "unexpected result code");
  Check((result == 0) == (whole.LastErrorLine() == 0), "hex", "error line without error");

  THexFile pieces(w.Base, w.PageCount, w.PageSize);
  TMemoryTextSource source(text, blockSize);
  Check(SameOutcome(whole, result, pieces, pieces.Parse(source)), "hex", "block-wise reading differs");

  if (viaFile && WriteTempFile(data + 2, size - 2)) {
    THexFile fromFile(w.Base, w.PageCount, w.PageSize);
    Check(fromFile.Open(TempFile()) == 0, "hex", "cannot open the written file");
    int fileResult = fromFile.Parse();
    Check(fromFile.Close() == 0, "hex", "close failed");
    Check(SameOutcome(whole, result, fromFile, fileResult), "hex", "file reading differs");
  }

  CheckPages(whole, w, "hex");
  return 0;
}
