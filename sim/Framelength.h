#pragma once
// How long a request frame is, judged from its first bytes as a device does
// before the 3.5-character silence: the function code and, for the functions
// with a byte count, that count fix the length.

#include <cstddef>
#include <cstdint>

// The total length (CRC included) the request starting at `frame` will have;
// 0 when more bytes are needed to tell; -1 when its length cannot be told
// from its content (unknown function, inconsistent byte count), so only the
// silence after it ends it.
int ImpliedRequestLength(const uint8_t* frame, size_t available);

// Longest RTU frame.
constexpr size_t kMaxRtuFrame = 256;
