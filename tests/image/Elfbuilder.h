#pragma once
// Writes small ELF files for the tests from the format's field offsets, byte
// by byte, so that the reader (which uses the system's <elf.h> structures) is
// checked against a layout written down independently.

#include <cstdint>
#include <vector>

struct TElfSegment {
  uint32_t Type = 1;  // PT_LOAD
  uint64_t PhysicalAddress = 0;
  uint64_t VirtualAddress = 0;
  std::vector<uint8_t> Bytes;  // p_filesz bytes
  uint64_t MemorySize = 0;     // 0: as many as Bytes
};

enum class TElfField {
  ProgramHeaderOffset,
  ProgramHeaderSize,
  ProgramHeaderCount,
  Offset,
  PhysicalAddress,
  FileSize,
  MemorySize
};

class TElfBuilder {
 public:
  // The header, the program headers right after it, then each segment's bytes.
  TElfBuilder(bool is64, bool bigEndian, const std::vector<TElfSegment>& segments);

  // Overwrites a field of the header or of program header `segment`.
  void Set(TElfField field, uint64_t value, int segment = 0);
  // Where a field stands in the file.
  std::size_t FieldOffset(TElfField field, int segment = 0) const;
  std::size_t HeaderSize() const { return FIs64 ? 64 : 52; }
  std::size_t ProgramHeaderSize() const { return FIs64 ? 56 : 32; }
  // The file offset of segment `segment`'s bytes.
  uint64_t SegmentOffset(int segment) const { return FSegmentOffsets.at(segment); }

  std::vector<uint8_t> Bytes;

 private:
  void Put(std::size_t at, uint64_t value, int size);
  int FieldSize(TElfField field) const;

  bool FIs64;
  bool FBig;
  std::vector<uint64_t> FSegmentOffsets;
};
