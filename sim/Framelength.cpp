#include "Framelength.h"

namespace {

// Function 21: the byte count is one less per sub-request than the bytes
// that follow it (6 + 2n of the 7 + 2n of each), so the frame is walked sub-
// request by sub-request until the counted bytes are used up.
int WriteFileRecordLength(const uint8_t* frame, size_t available) {
  if (available < 3) return 0;
  const size_t counted = frame[2];
  if (counted == 0) return 5;
  size_t used = 0;
  size_t p = 3;
  while (used < counted) {
    if (available < p + 7) return 0;
    const size_t regs = (static_cast<size_t>(frame[p + 5]) << 8) | frame[p + 6];
    used += 6 + 2 * regs;
    p += 7 + 2 * regs;
    if (p + 2 > kMaxRtuFrame) return -1;
  }
  if (used != counted) return -1;
  return static_cast<int>(p + 2);
}

}  // namespace

int ImpliedRequestLength(const uint8_t* frame, size_t available) {
  if (available < 2) return 0;
  switch (frame[1]) {
    case 3:
    case 6: return 8;
    case 16:
      if (available < 7) return 0;
      if (9 + static_cast<size_t>(frame[6]) > kMaxRtuFrame) return -1;
      return 9 + frame[6];
    case 20: {
      if (available < 3) return 0;
      // Six counted bytes per sub-request of seven.
      if (frame[2] % 6 != 0) return -1;
      const size_t length = 5 + 7 * (static_cast<size_t>(frame[2]) / 6);
      return length > kMaxRtuFrame ? -1 : static_cast<int>(length);
    }
    case 21: return WriteFileRecordLength(frame, available);
    case 43:
      if (available < 3) return 0;
      return frame[2] == 14 ? 7 : -1;
    default: return -1;
  }
}
