#pragma once
// The check of a whole firmware file against the windows of the device's
// sections, made before a write run sends its first page. The readers keep
// only what falls in the section they fill and stop at the end record, since
// one file feeds both sections; this pass looks at the file whole and says
// what no section takes (a record that straddles a window's edge is dropped
// whole, so it counts whole), what stands after the end record, and how many
// addresses the file gives more than once (the later record wins).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Addressranges.h"
#include "Imagereader.h"
#include "Recordscan.h"

class THexTextSource;
class TByteSource;
class TFileContents;

// One section's window: [Start, Start + Size).
struct TSectionWindow {
  uint64_t Start = 0;
  uint64_t Size = 0;
};

struct TFileCheck {
  bool Opened = false;  // the file could be opened for reading
  // irOk, or the reader's refusal of the file (the line or offset below):
  // then nothing else is filled, and the steps report the refusal themselves.
  int Result = 0;
  int Line = 0;
  uint64_t Offset = 0;
  std::vector<TAddressRange> Unwritten;  // data no section takes: ascending, merged
  uint64_t UnwrittenBytes = 0;
  TAfterEnd AfterEnd;         // text formats: data records after the end record
  uint64_t WrittenTwice = 0;  // addresses that more than one record (or segment) gives

  // The file was read and some of its data will not reach the device.
  bool LosesData() const { return Opened && Result == 0 && (UnwrittenBytes > 0 || AfterEnd.Records > 0); }
};

// Reads the file with the reader chosen for it.
TFileCheck CheckImageFile(const std::string& fileName, const TImageReader& reader,
                          std::span<const TSectionWindow> windows);

// The same over a file already read into memory; nothing is filled (Opened
// false) when it could not be read.
TFileCheck CheckImageContents(const TFileContents& contents, const TImageReader& reader,
                              std::span<const TSectionWindow> windows);

// The same over text or bytes already at hand (Intel HEX, S-records, raw
// binary at reader.Address; ELF).
TFileCheck CheckImageText(THexTextSource& source, const TImageReader& reader, std::span<const TSectionWindow> windows);
TFileCheck CheckElfImage(TByteSource& file, std::span<const TSectionWindow> windows);
