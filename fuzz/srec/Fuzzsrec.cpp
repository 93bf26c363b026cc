// The S-record reader on arbitrary text. Byte 0 picks the section window,
// byte 1 the block size of a second reading from memory in small pieces (and,
// with its two top bits, a third reading from a file); the rest is the text.
// All readings must agree, and the page queries must answer from the image.
#include <string_view>

#include "../Imagewindows.h"
#include "Hextextsource.h"
#include "Imagereader.h"
#include "Imageresult.h"
#include "Srecreader.h"

using namespace fuzzimage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const TWindow& w = kWindows[data[0] % kWindows.size()];
  const std::size_t blockSize = 1 + (data[1] & 0x3F);
  const bool viaFile = (data[1] & 0xC0) == 0xC0;
  std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  THexFile whole(w.Base, w.PageCount, w.PageSize);
  TMemoryTextSource wholeSource(text);
  int line = -1;
  const int result = ReadSrecords(wholeSource, whole, &line);
  Check(result == irOk || result == irEnded || result == irChecksum || result == irBadRecord || result == irBadCount,
        "srec", "unexpected result code");
  Check((result == irOk) == (line == 0), "srec", "error line without error");
  Check(line >= 0, "srec", "negative error line");

  THexFile pieces(w.Base, w.PageCount, w.PageSize);
  TMemoryTextSource pieceSource(text, blockSize);
  int pieceLine = -1;
  Check(ReadSrecords(pieceSource, pieces, &pieceLine) == result && pieceLine == line && SameImage(whole, pieces),
        "srec", "block-wise reading differs");

  if (viaFile && WriteTempFile(data + 2, size - 2)) {
    THexFile fromFile(w.Base, w.PageCount, w.PageSize);
    const TImageReadResult read = ReadImageFile(fromFile, TempFile(), {ifSrec, 0});
    Check(read.Result == result && read.Line == line && SameImage(whole, fromFile), "srec", "file reading differs");
  }

  CheckPages(whole, w, "srec");
  return 0;
}
