// The check of a whole firmware file on arbitrary text. Byte 0 picks the
// format (Intel HEX, S-records, raw binary) and the flash window, byte 1 the
// block size of a second reading in small pieces; the rest is the text. Both
// readings must agree; a file the reader refuses is refused with the reader's
// result and line; the ranges are ascending, apart and add up; and, where no
// byte is given twice, what the two windows' readers store and what the check
// leaves unwritten are all the data the file gives.
#include <string_view>

#include "../Imagewindows.h"
#include "Binreader.h"
#include "Filecheck.h"
#include "Hextextsource.h"
#include "Imageresult.h"
#include "Srecreader.h"

using namespace fuzzimage;

namespace {

constexpr TWindow kEeprom = {0x810000, 4, 64};

int Read(TImageFormat_t format, std::string_view text, THexFile& image, int* line) {
  TMemoryTextSource source(text);
  *line = 0;
  if (format == ifHex) {
    const int result = image.Parse(source);
    *line = image.LastErrorLine();
    return result;
  }
  if (format == ifSrec) return ReadSrecords(source, image, line);
  return ReadBinary(source, 0, image);
}

bool SameCheck(const TFileCheck& a, const TFileCheck& b) {
  return a.Result == b.Result && a.Line == b.Line && a.Unwritten == b.Unwritten &&
         a.UnwrittenBytes == b.UnwrittenBytes && a.WrittenTwice == b.WrittenTwice &&
         a.AfterEnd.EndLine == b.AfterEnd.EndLine && a.AfterEnd.Records == b.AfterEnd.Records &&
         a.AfterEnd.Bytes == b.AfterEnd.Bytes && a.AfterEnd.Start == b.AfterEnd.Start &&
         a.AfterEnd.End == b.AfterEnd.End && a.AfterEnd.Unreadable == b.AfterEnd.Unreadable;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const TImageFormat_t formats[] = {ifHex, ifSrec, ifBin};
  const TImageFormat_t format = formats[data[0] % 3];
  const TWindow& flash = kWindows[(data[0] / 3) % kWindows.size()];
  const std::size_t blockSize = 1 + (data[1] & 0x3F);
  std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  const TWindow both[] = {flash, kEeprom};
  const TSectionWindow windows[] = {{flash.Base, uint64_t{flash.PageCount} * flash.PageSize},
                                    {kEeprom.Base, uint64_t{kEeprom.PageCount} * kEeprom.PageSize}};

  TMemoryTextSource wholeSource(text);
  const TFileCheck check = CheckImageText(wholeSource, {format, 0}, windows);
  TMemoryTextSource pieceSource(text, blockSize);
  Check(SameCheck(check, CheckImageText(pieceSource, {format, 0}, windows)), "filecheck", "block-wise reading differs");

  uint64_t stored = 0;
  for (const TWindow& w : both) {
    THexFile image(w.Base, w.PageCount, w.PageSize);
    int line = 0;
    const int result = Read(format, text, image, &line);
    Check(result == check.Result && line == check.Line, "filecheck", "the reader's result differs");
    stored += image.DataCount();
  }
  if (check.Result != irOk) {
    Check(!check.LosesData() && check.Unwritten.empty(), "filecheck", "a refused file reports data");
    return 0;
  }

  uint64_t bytes = 0;
  for (std::size_t i = 0; i < check.Unwritten.size(); ++i) {
    const TAddressRange& r = check.Unwritten[i];
    Check(r.Start < r.End, "filecheck", "an empty range");
    if (i > 0) Check(check.Unwritten[i - 1].End < r.Start, "filecheck", "ranges touch or overlap");
    bytes += r.Bytes();
  }
  Check(bytes == check.UnwrittenBytes, "filecheck", "the ranges do not add up");
  Check(check.AfterEnd.Unreadable <= check.AfterEnd.Records, "filecheck", "more unreadable records than records");
  Check((check.AfterEnd.Records == check.AfterEnd.Unreadable) == (check.AfterEnd.Bytes == 0), "filecheck",
        "records after the end that read, without bytes");

  const bool apart = flash.Base + uint64_t{flash.PageCount} * flash.PageSize <= kEeprom.Base ||
                     kEeprom.Base + uint64_t{kEeprom.PageCount} * kEeprom.PageSize <= flash.Base;
  if (check.WrittenTwice == 0 && apart) {
    TMemoryTextSource again(text);
    const TFileCheck everything = CheckImageText(again, {format, 0}, {});
    Check(stored + check.UnwrittenBytes == everything.UnwrittenBytes, "filecheck",
          "stored and unwritten are not all the data");
  }
  return 0;
}
