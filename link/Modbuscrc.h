#pragma once
#include <cstdint>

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
