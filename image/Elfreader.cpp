#include "Elfreader.h"

#include <elf.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Bytesource.h"
#include "Hexfile.h"
#include "Imageresult.h"
#include "Imagewindow.h"

namespace {

template <class T>
T Swapped(T value) {
  static_assert(std::is_unsigned_v<T>);
  T result = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    result = static_cast<T>((result << 8) | (value & 0xFF));
    value = static_cast<T>(value >> 8);
  }
  return result;
}

// Reads a header as the file holds it and puts its fields into this machine's
// byte order.
class TFieldOrder {
 public:
  explicit TFieldOrder(bool swap) : FSwap(swap) {}
  template <class T>
  T operator()(T value) const {
    return FSwap ? Swapped(value) : value;
  }

 private:
  bool FSwap;
};

int Refuse(uint64_t* errorOffset, uint64_t offset, int result) {
  if (errorOffset != nullptr) *errorOffset = offset;
  return result;
}

// The loadable segments with file bytes, checked against the file.
template <class Ehdr, class Phdr>
int ReadSegments(TByteSource& file, TFieldOrder order, std::vector<TLoadSegment>& segments, uint64_t* errorOffset) {
  Ehdr header;
  if (!file.ReadAt(0, &header, sizeof header)) return Refuse(errorOffset, 0, irEnded);
  const uint64_t tableOffset = order(header.e_phoff);
  const unsigned entrySize = order(header.e_phentsize);
  const unsigned count = order(header.e_phnum);
  if (count == 0) return irOk;
  if (count == PN_XNUM) return Refuse(errorOffset, offsetof(Ehdr, e_phnum), irNotElf);
  if (entrySize < sizeof(Phdr)) return Refuse(errorOffset, offsetof(Ehdr, e_phentsize), irNotElf);
  const uint64_t tableSize = uint64_t{count} * entrySize;
  if (tableOffset > file.Size() || tableSize > file.Size() - tableOffset)
    return Refuse(errorOffset, tableOffset, irEnded);

  for (unsigned i = 0; i < count; ++i) {
    const uint64_t at = tableOffset + uint64_t{i} * entrySize;
    Phdr entry;
    if (!file.ReadAt(at, &entry, sizeof entry)) return Refuse(errorOffset, at, irEnded);
    if (order(entry.p_type) != PT_LOAD) continue;
    const uint64_t offset = order(entry.p_offset);
    const uint64_t size = order(entry.p_filesz);
    const uint64_t address = order(entry.p_paddr);
    if (size > order(entry.p_memsz) || size > UINT64_MAX - address) return Refuse(errorOffset, at, irBadSegment);
    if (offset > file.Size() || size > file.Size() - offset) return Refuse(errorOffset, offset, irEnded);
    if (size > 0) segments.push_back({offset, address, size});
  }
  return irOk;
}

}  // namespace

int ListElfSegments(TByteSource& file, std::vector<TLoadSegment>* segments, uint64_t* errorOffset) {
  if (errorOffset != nullptr) *errorOffset = 0;
  unsigned char ident[EI_NIDENT];
  if (file.Size() < SELFMAG || !file.ReadAt(0, ident, SELFMAG) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
    return Refuse(errorOffset, 0, irNotElf);
  if (!file.ReadAt(0, ident, EI_NIDENT)) return Refuse(errorOffset, 0, irEnded);
  if (ident[EI_DATA] != ELFDATA2LSB && ident[EI_DATA] != ELFDATA2MSB) return Refuse(errorOffset, EI_DATA, irNotElf);
  if (ident[EI_VERSION] != EV_CURRENT) return Refuse(errorOffset, EI_VERSION, irNotElf);
  const bool fileIsLittle = ident[EI_DATA] == ELFDATA2LSB;
  const TFieldOrder order(fileIsLittle != (std::endian::native == std::endian::little));

  segments->clear();
  if (ident[EI_CLASS] == ELFCLASS32) return ReadSegments<Elf32_Ehdr, Elf32_Phdr>(file, order, *segments, errorOffset);
  if (ident[EI_CLASS] == ELFCLASS64) return ReadSegments<Elf64_Ehdr, Elf64_Phdr>(file, order, *segments, errorOffset);
  return Refuse(errorOffset, EI_CLASS, irNotElf);
}

int ReadElf(TByteSource& file, THexFile& image, uint64_t* errorOffset) {
  std::vector<TLoadSegment> segments;
  const int result = ListElfSegments(file, &segments, errorOffset);
  if (result != irOk) return result;

  // Only the bytes inside the window are read, in pieces of a bounded size.
  constexpr std::size_t kPiece = 1 << 16;
  std::vector<uint8_t> piece;
  for (const TLoadSegment& s : segments) {
    const TWindowPart part = PartInWindow(image, s.Address, s.Size);
    for (uint64_t done = 0; done < part.Length;) {
      const std::size_t length = static_cast<std::size_t>(std::min<uint64_t>(kPiece, part.Length - done));
      piece.resize(std::max(piece.size(), length));
      const uint64_t offset = s.Offset + part.Skip + done;
      if (!file.ReadAt(offset, piece.data(), length)) return Refuse(errorOffset, offset, irEnded);
      image.WriteData(static_cast<uint32_t>(s.Address + part.Skip + done), piece.data(), static_cast<uint32_t>(length));
      done += length;
    }
  }
  return irOk;
}
