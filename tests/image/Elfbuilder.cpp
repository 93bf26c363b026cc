#include "Elfbuilder.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

TElfBuilder::TElfBuilder(bool is64, bool bigEndian, const std::vector<TElfSegment>& segments)
    : FIs64(is64), FBig(bigEndian) {
  const std::size_t tableEnd = HeaderSize() + segments.size() * ProgramHeaderSize();
  Bytes.assign(tableEnd, 0);
  const uint8_t ident[] = {
      0x7F, 'E', 'L', 'F', static_cast<uint8_t>(is64 ? 2 : 1), static_cast<uint8_t>(bigEndian ? 2 : 1), 1};
  std::copy(std::begin(ident), std::end(ident), Bytes.begin());
  Put(16, 2, 2);  // e_type: executable
  Put(20, 1, 4);  // e_version
  Put(is64 ? 52 : 40, HeaderSize(), 2);
  Set(TElfField::ProgramHeaderOffset, HeaderSize());
  Set(TElfField::ProgramHeaderSize, ProgramHeaderSize());
  Set(TElfField::ProgramHeaderCount, segments.size());
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const TElfSegment& s = segments[i];
    const int n = static_cast<int>(i);
    const std::size_t entry = HeaderSize() + i * ProgramHeaderSize();
    FSegmentOffsets.push_back(Bytes.size());
    Put(entry, s.Type, 4);
    Set(TElfField::Offset, Bytes.size(), n);
    Put(entry + (is64 ? 16 : 8), s.VirtualAddress, is64 ? 8 : 4);
    Set(TElfField::PhysicalAddress, s.PhysicalAddress, n);
    Set(TElfField::FileSize, s.Bytes.size(), n);
    Set(TElfField::MemorySize, s.MemorySize != 0 ? s.MemorySize : s.Bytes.size(), n);
    Bytes.insert(Bytes.end(), s.Bytes.begin(), s.Bytes.end());
  }
}

std::size_t TElfBuilder::FieldOffset(TElfField field, int segment) const {
  const std::size_t entry = HeaderSize() + static_cast<std::size_t>(segment) * ProgramHeaderSize();
  switch (field) {
    case TElfField::ProgramHeaderOffset: return FIs64 ? 32 : 28;
    case TElfField::ProgramHeaderSize: return FIs64 ? 54 : 42;
    case TElfField::ProgramHeaderCount: return FIs64 ? 56 : 44;
    case TElfField::Offset: return entry + (FIs64 ? 8 : 4);
    case TElfField::PhysicalAddress: return entry + (FIs64 ? 24 : 12);
    case TElfField::FileSize: return entry + (FIs64 ? 32 : 16);
    case TElfField::MemorySize: return entry + (FIs64 ? 40 : 20);
  }
  throw std::logic_error("unknown field");
}

int TElfBuilder::FieldSize(TElfField field) const {
  switch (field) {
    case TElfField::ProgramHeaderSize:
    case TElfField::ProgramHeaderCount: return 2;
    default: return FIs64 ? 8 : 4;
  }
}

void TElfBuilder::Set(TElfField field, uint64_t value, int segment) {
  Put(FieldOffset(field, segment), value, FieldSize(field));
}

void TElfBuilder::Put(std::size_t at, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) {
    const int shift = 8 * (FBig ? size - 1 - i : i);
    Bytes.at(at + static_cast<std::size_t>(i)) = static_cast<uint8_t>(value >> shift);
  }
}
