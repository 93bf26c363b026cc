#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Modbusprotocol.h"

// CRC-16 of Modbus RTU over `length` bytes in frame order. The result's high
// byte is the one that goes first on the line (the CRC's low-order byte), so a
// frame of k bytes gets result >> 8 at k and result & 0xFF at k + 1.
uint16_t Crc16(const uint8_t* data, uint8_t length);

// Appends the CRC to a frame of `length` bytes; returns the new length.
inline int AppendCrc16(uint8_t* frame, uint8_t length) {
  const uint16_t crc = Crc16(frame, length);
  frame[length] = static_cast<uint8_t>(crc >> 8);
  frame[length + 1] = static_cast<uint8_t>(crc & 0xFF);
  return length + 2;
}

// The same for a frame held in a vector (at most 255 bytes before the CRC).
inline void AppendCrc16(std::vector<uint8_t>& frame) {
  const uint16_t crc = Crc16(frame.data(), static_cast<uint8_t>(frame.size()));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
}

inline std::vector<uint8_t> WithCrc16(std::vector<uint8_t> frame) {
  AppendCrc16(frame);
  return frame;
}

// True when the last two bytes of a frame of 3 to 256 bytes are the CRC of
// the bytes before them; false for any other length.
inline bool HasGoodCrc16(const uint8_t* frame, size_t length) {
  if (length < 3 || length > Modbus::kMaxFrameLength) return false;
  // At most 254 bytes before the CRC, so the 8-bit count holds them.
  const uint16_t computed = Crc16(frame, static_cast<uint8_t>(length - 2));
  return frame[length - 2] == (computed >> 8) && frame[length - 1] == (computed & 0xFF);
}
