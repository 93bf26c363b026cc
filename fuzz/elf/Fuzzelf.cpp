// The ELF reader, and the raw binary reader, on arbitrary bytes. Byte 0 picks
// the section window, byte 1 (with its top bit) a second reading from a file;
// the rest is the file. A refused ELF file stores nothing; the file and memory
// readings agree; the binary reader, placing the same bytes at the window's
// base, stores exactly the bytes that fit.
#include <algorithm>
#include <vector>

#include "../Imagewindows.h"
#include "Binreader.h"
#include "Bytesource.h"
#include "Elfreader.h"
#include "Hextextsource.h"
#include "Imagereader.h"
#include "Imageresult.h"

using namespace fuzzimage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const TWindow& w = kWindows[data[0] % kWindows.size()];
  const bool viaFile = (data[1] & 0x80) != 0;
  // A copy of exactly the file's size: the sanitizers catch any read past it.
  const std::vector<uint8_t> file(data + 2, data + size);

  THexFile image(w.Base, w.PageCount, w.PageSize);
  TMemoryBytes bytes(file);
  uint64_t offset = 1;
  const int result = ReadElf(bytes, image, &offset);
  Check(result == irOk || result == irEnded || result == irNotElf || result == irBadSegment, "elf",
        "unexpected result code");
  if (result == irOk) {
    Check(offset == 0, "elf", "offset without error");
  } else {
    Check(image.DataCount() == 0 &&
              std::all_of(image.Data(), image.Data() + image.Size(), [](uint8_t b) { return b == 0xFF; }),
          "elf", "a refused file stored bytes");
  }

  if (viaFile && WriteTempFile(file.data(), file.size())) {
    THexFile fromFile(w.Base, w.PageCount, w.PageSize);
    const TImageReadResult read = ReadImageFile(fromFile, TempFile(), {ifElf, 0});
    Check(read.Result == result && read.Offset == offset && SameImage(image, fromFile), "elf", "file reading differs");
  }
  CheckPages(image, w, "elf");

  // The same bytes as a raw binary at the window's base, read in small blocks.
  THexFile binary(w.Base, w.PageCount, w.PageSize);
  TMemoryTextSource source(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()),
                           1 + (data[1] & 0x3F));
  Check(ReadBinary(source, w.Base, binary) == irOk, "elf", "binary reading failed");
  const uint64_t fits =
      std::min<uint64_t>(file.size(), std::min<uint64_t>(binary.Size(), (uint64_t{1} << 32) - w.Base));
  Check(binary.DataCount() == fits, "elf", "binary stored another count than fits");
  Check(std::equal(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(fits), binary.Data()), "elf",
        "binary bytes differ from the file");
  Check(std::all_of(binary.Data() + fits, binary.Data() + binary.Size(), [](uint8_t b) { return b == 0xFF; }), "elf",
        "binary stored past its end");
  return 0;
}
