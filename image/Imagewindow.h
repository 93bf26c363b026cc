#pragma once
// The part of a run of bytes that falls inside a section's window, for the
// readers whose pieces (an ELF segment, a whole binary file) are far larger
// than a text record: their bytes inside the window are stored and the rest
// left out, instead of the whole piece being dropped for crossing an edge.

#include <algorithm>
#include <cstdint>

#include "Hexfile.h"

struct TWindowPart {
  uint64_t Skip = 0;    // bytes of the run before the window
  uint64_t Length = 0;  // bytes of the run inside it; 0 when none
};

// For the run [address, address + length), which may reach past 4 GiB.
inline TWindowPart PartInWindow(const THexFile& image, uint64_t address, uint64_t length) {
  const uint64_t base = image.BaseAddress();
  // Stored addresses are 32-bit, as in every record format; a window that
  // reaches past 4 GiB holds nothing there.
  const uint64_t end = std::min<uint64_t>(base + image.Size(), uint64_t{1} << 32);
  const uint64_t from = std::max(address, base);
  // A run whose end would pass 2^64 ends at 2^64 - 1 here; only runs of
  // ELF64 segments come near, and no window reaches that far.
  const uint64_t runEnd = length > UINT64_MAX - address ? UINT64_MAX : address + length;
  const uint64_t to = std::min(runEnd, end);
  if (from >= to) return {};
  return {from - address, to - from};
}
