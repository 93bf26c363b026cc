#include "Binreader.h"

#include "Hexfile.h"
#include "Hextextsource.h"
#include "Imageresult.h"
#include "Imagewindow.h"

int ReadBinary(THexTextSource& source, uint32_t address, THexFile& image) {
  uint64_t at = address;  // may pass 4 GiB: those bytes fall inside no window
  for (;;) {
    const char* block = nullptr;
    const long got = source.NextBlock(block);
    if (got < 0) return irEnded;
    if (got == 0) return irOk;
    const auto length = static_cast<uint64_t>(got);
    const TWindowPart part = PartInWindow(image, at, length);
    if (part.Length > 0) {
      image.WriteData(static_cast<uint32_t>(at + part.Skip), reinterpret_cast<const uint8_t*>(block) + part.Skip,
                      static_cast<uint32_t>(part.Length));
    }
    at += length;
  }
}
