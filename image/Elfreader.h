#pragma once
// Reads the loadable segments of an ELF file (32- or 64-bit, either byte
// order) into the image of one section.
//
// Each PT_LOAD segment gives its first p_filesz bytes, stored at its physical
// address p_paddr: that is where the linker puts what the device keeps (an
// AVR's .data stands in flash at p_paddr and is copied to RAM at p_vaddr by
// the start-up code). The rest of p_memsz (.bss) is cleared at start-up and is
// not part of the image. A segment's bytes inside the window are stored and
// the rest left out; segments are stored in the order of their headers, a later
// one overwriting an earlier, and DataCount counts both.
//
// Every header and segment is checked against the size of the file before
// anything is stored, and nothing is read past its end.

#include <cstdint>
#include <vector>

class THexFile;
class TByteSource;

// A loadable segment with bytes in the file.
struct TLoadSegment {
  uint64_t Offset;   // in the file
  uint64_t Address;  // physical
  uint64_t Size;     // bytes in the file
};

// The loadable segments with file bytes, in the order of their headers, each
// checked against the file as ReadElf checks them (same results, same
// offsets); nothing of the segments' bytes is read.
int ListElfSegments(TByteSource& file, std::vector<TLoadSegment>* segments, uint64_t* errorOffset);

// Returns irOk; irNotElf for no ELF magic, or a class, byte order, version,
// or program header size this reader does not know (or PN_XNUM headers);
// irEnded when the file header, the program header table or a segment runs
// past the end of the file (or reading fails); irBadSegment for a loadable
// segment whose p_filesz exceeds its p_memsz or whose address range wraps.
// `errorOffset` (when given) receives the file offset of what was refused: the
// header field, the program header, or the segment's bytes; 0 on success.
int ReadElf(TByteSource& file, THexFile& image, uint64_t* errorOffset);
