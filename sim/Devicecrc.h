#pragma once
// The device's own CRC-16 of Modbus RTU (reflected polynomial 0xA001, start
// 0xFFFF), worked bit by bit. The simulator does not take the tool's
// table-driven routine (link/Modbuscrc.h) on purpose: written apart from it,
// it is the independent check of the tool's framing.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace simcrc {

// The CRC register after `length` bytes, as the Modbus documents print it:
// its low byte goes first on the line ("01 03 00 00 00 0A" gives 0xCDC5,
// sent as C5 CD).
uint16_t Compute(const uint8_t* data, size_t length);

// Appends the two CRC bytes in line order.
void Append(std::vector<uint8_t>& frame);

// True when the last two bytes of the frame are the CRC of the bytes before
// them; false for a frame without a byte before its CRC.
bool Good(const uint8_t* frame, size_t length);

}  // namespace simcrc
