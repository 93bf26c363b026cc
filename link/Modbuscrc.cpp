#include "Modbuscrc.h"

#include <array>

namespace {

// The two 256-byte tables of the Modbus serial line's table-driven CRC, built
// at compile time: entry i is the CRC register after eight reflected shift
// steps (polynomial 0xA001) started from i, split into its two halves.
struct CrcTables {
  std::array<uint8_t, 256> hi{};
  std::array<uint8_t, 256> lo{};
};

constexpr CrcTables MakeTables() {
  CrcTables t;
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = i;
    for (int bit = 0; bit < 8; ++bit) r = (r & 1u) ? (r >> 1) ^ 0xA001u : r >> 1;
    t.hi[i] = static_cast<uint8_t>(r & 0xFF);
    t.lo[i] = static_cast<uint8_t>(r >> 8);
  }
  return t;
}

constexpr CrcTables kTables = MakeTables();
static_assert(kTables.hi[1] == 0xC1 && kTables.hi[2] == 0x81 && kTables.hi[3] == 0x40);
static_assert(kTables.lo[1] == 0xC0 && kTables.lo[2] == 0xC1 && kTables.lo[3] == 0x01);

}  // namespace

uint16_t Crc16(const uint8_t* data, uint8_t length) {
  uint8_t hi = 0xFF;
  uint8_t lo = 0xFF;
  for (unsigned i = 0; i < length; ++i) {
    const uint8_t index = hi ^ data[i];
    hi = lo ^ kTables.hi[index];
    lo = kTables.lo[index];
  }
  return static_cast<uint16_t>(hi << 8 | lo);
}
