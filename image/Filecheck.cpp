#include "Filecheck.h"

#include <algorithm>

#include "Bytesource.h"
#include "Elfreader.h"
#include "Filecontents.h"
#include "Filestream.h"
#include "Hextextsource.h"
#include "Imageresult.h"

namespace {

// Stored addresses are 32-bit in every format: a window, and the part of a
// segment or binary a section takes, ends at 4 GiB at the latest.
constexpr uint64_t kAddressLimit = uint64_t{1} << 32;

class TCheckBuilder : public TDataSink {
 public:
  explicit TCheckBuilder(std::span<const TSectionWindow> windows) : FWindows(windows) {}

  void Data(uint64_t address, uint64_t length, bool whole) override {
    if (length == 0) return;
    const uint64_t end = length > UINT64_MAX - address ? UINT64_MAX : address + length;
    FGiven.Add(address, end, &FTwice);
    if (whole) {
      // As THexFile::WriteData: stored whole inside one window, or not at all.
      const bool taken = std::any_of(FWindows.begin(), FWindows.end(), [&](const TSectionWindow& w) {
        return address >= w.Start && end - w.Start <= w.Size;
      });
      if (!taken) FUnwritten.Add(address, end);
      return;
    }
    // As the readers of ELF segments and binaries: the part inside a window
    // is stored, the rest is not.
    std::vector<TAddressRange> left{{address, end}};
    for (const TSectionWindow& w : FWindows) {
      const uint64_t from = w.Start, to = std::min(w.Start + w.Size, kAddressLimit);
      if (from >= to) continue;
      std::vector<TAddressRange> next;
      for (const TAddressRange& r : left) {
        if (r.End <= from || r.Start >= to) {
          next.push_back(r);
          continue;
        }
        if (r.Start < from) next.push_back({r.Start, from});
        if (r.End > to) next.push_back({to, r.End});
      }
      left = std::move(next);
    }
    for (const TAddressRange& r : left) FUnwritten.Add(r.Start, r.End);
  }

  void Fill(TFileCheck& check) const {
    check.Unwritten = FUnwritten.Ranges();
    check.UnwrittenBytes = FUnwritten.Bytes();
    check.WrittenTwice = FTwice.Bytes();
  }

 private:
  std::span<const TSectionWindow> FWindows;
  TRangeSet FGiven;
  TRangeSet FTwice;
  TRangeSet FUnwritten;
};

}  // namespace

TFileCheck CheckImageText(THexTextSource& source, const TImageReader& reader, std::span<const TSectionWindow> windows) {
  TFileCheck check;
  check.Opened = true;
  TCheckBuilder builder(windows);
  if (reader.Format == ifBin) {
    uint64_t at = reader.Address;
    for (;;) {
      const char* block = nullptr;
      const long got = source.NextBlock(block);
      if (got < 0) {
        check.Result = irEnded;
        return check;
      }
      if (got == 0) break;
      builder.Data(at, static_cast<uint64_t>(got), false);
      at += static_cast<uint64_t>(got);
    }
  } else {
    const TTextScan scan = reader.Format == ifSrec ? ScanSrecords(source, builder) : ScanHexRecords(source, builder);
    if (scan.Result != irOk) {
      check.Result = scan.Result;
      check.Line = scan.Line;
      return check;
    }
    check.AfterEnd = scan.AfterEnd;
  }
  builder.Fill(check);
  return check;
}

TFileCheck CheckElfImage(TByteSource& file, std::span<const TSectionWindow> windows) {
  TFileCheck check;
  check.Opened = true;
  std::vector<TLoadSegment> segments;
  check.Result = ListElfSegments(file, &segments, &check.Offset);
  if (check.Result != irOk) return check;
  TCheckBuilder builder(windows);
  for (const TLoadSegment& s : segments) builder.Data(s.Address, s.Size, false);
  builder.Fill(check);
  return check;
}

TFileCheck CheckImageFile(const std::string& fileName, const TImageReader& reader,
                          std::span<const TSectionWindow> windows) {
  if (reader.Format == ifElf) {
    TFileBytes file;
    if (!file.Open(fileName)) return {};
    return CheckElfImage(file, windows);
  }
  TFileStream stream;
  if (!stream.Open(fileName)) return {};
  return CheckImageText(stream, reader, windows);
}

TFileCheck CheckImageContents(const TFileContents& contents, const TImageReader& reader,
                              std::span<const TSectionWindow> windows) {
  if (!contents.Loaded()) return {};
  if (reader.Format == ifElf) {
    TContentsBytes bytes(contents);
    return CheckElfImage(bytes, windows);
  }
  TContentsTextSource text(contents);
  return CheckImageText(text, reader, windows);
}
