#pragma once
// Test vectors for the simulated device: request frames written out byte by
// byte in the tests, sealed with the project's CRC routine.

#include <cstdint>
#include <string>
#include <vector>

#include "Modbuscrc.h"

namespace sim_test {

using Bytes = std::vector<uint8_t>;

inline Bytes Seal(Bytes frame) {
  uint8_t buffer[300] = {};
  std::copy(frame.begin(), frame.end(), buffer);
  const int n = AppendCrc16(buffer, static_cast<uint8_t>(frame.size()));
  return Bytes(buffer, buffer + n);
}

// The frame without its CRC; empty when the CRC does not match.
inline Bytes Unseal(const Bytes& frame) {
  if (frame.size() < 4) return {};
  Bytes body(frame.begin(), frame.end() - 2);
  return Seal(body) == frame ? body : Bytes{};
}

inline uint8_t Hi(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
inline uint8_t Lo(uint16_t v) { return static_cast<uint8_t>(v & 0xFF); }

inline Bytes ReadRegs(uint16_t start, uint16_t count, uint8_t address = 247) {
  return {address, 3, Hi(start), Lo(start), Hi(count), Lo(count)};
}

inline Bytes WriteRegs(uint16_t start, const std::vector<uint16_t>& values, uint8_t address = 247) {
  Bytes b{address,
          16,
          Hi(start),
          Lo(start),
          0,
          static_cast<uint8_t>(values.size()),
          static_cast<uint8_t>(2 * values.size())};
  for (uint16_t v : values) {
    b.push_back(Hi(v));
    b.push_back(Lo(v));
  }
  return b;
}

// A write of one file-0 record as the tool lays it out: the byte count is
// one less than the bytes of the sub-request (6 + 2n).
inline Bytes WriteRecord(uint16_t record, const std::vector<uint16_t>& regs, uint8_t countAdjust = 0,
                         uint16_t file = 0) {
  const auto n = static_cast<uint16_t>(regs.size());
  Bytes b{247,   21,   static_cast<uint8_t>(6 + 2 * n + countAdjust), 6, Hi(file), Lo(file), Hi(record), Lo(record),
          Hi(n), Lo(n)};
  for (uint16_t v : regs) {
    b.push_back(Hi(v));
    b.push_back(Lo(v));
  }
  return b;
}

inline Bytes PageCommand(uint16_t command, uint16_t section, uint16_t page, uint16_t trailer) {
  return WriteRegs(4168, {command, section, page, 0, 0, 0, trailer});
}

inline Bytes Exception(uint8_t function, uint8_t code) { return {247, static_cast<uint8_t>(function | 0x80), code}; }

}  // namespace sim_test
