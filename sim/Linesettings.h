#pragma once
// The line settings a host applied to its end of the pseudo-terminal.

#include <cstdint>
#include <string>

struct TLineSettings {
  uint32_t BaudRate = 0;
  uint8_t DataBits = 8;
  char Parity = 'N';  // 'N', 'O', 'E', 'M' or 'S'
  uint8_t StopBits = 1;

  // Start bit, data bits, parity bit and stop bits of one character.
  unsigned BitsPerCharacter() const { return 1u + DataBits + (Parity == 'N' ? 0u : 1u) + StopBits; }
  // Wire time of `bytes` characters, in microseconds.
  double WireTimeUs(size_t bytes) const {
    return BaudRate == 0 ? 0.0 : static_cast<double>(bytes) * BitsPerCharacter() * 1e6 / BaudRate;
  }
  std::string Describe() const;  // "57600 8N2"
  bool operator==(const TLineSettings&) const = default;
};

// Reads the settings of the terminal pair behind `masterFd` (the host's side
// sets them on the slave; the master reports the same terminal). False when
// the descriptor is not a terminal.
bool ReadLineSettings(int masterFd, TLineSettings* settings);
