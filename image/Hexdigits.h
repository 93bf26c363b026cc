#pragma once
// Pairs of hexadecimal digits (either letter case) to bytes, for the record
// readers of text formats.

#include <array>
#include <cstddef>
#include <cstdint>

namespace hexdigits {

// -1 for every character that is not a hexadecimal digit.
constexpr std::array<int8_t, 256> MakeTable() {
  std::array<int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<int8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<int8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<int8_t>(c - 'a' + 10);
  return table;
}
inline constexpr std::array<int8_t, 256> kValue = MakeTable();

// Converts 2*count characters to count bytes; false if any is not a hex digit.
inline bool Decode(const char* text, std::size_t count, uint8_t* bytes) {
  int bad = 0;
  for (std::size_t i = 0; i < count; ++i) {
    int high = kValue[static_cast<unsigned char>(text[2 * i])];
    int low = kValue[static_cast<unsigned char>(text[2 * i + 1])];
    bad |= high | low;
    bytes[i] = static_cast<uint8_t>((high << 4) | (low & 0x0F));
  }
  return bad >= 0;
}

}  // namespace hexdigits
