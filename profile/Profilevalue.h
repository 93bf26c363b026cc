#pragma once
// The integer values of the device profile.

#include <cstdint>
#include <optional>
#include <string_view>

// Decimal ("6699", "-1"), hexadecimal with "0x"/"0X" when the text has at
// least three characters ("0x1A2B"), or hexadecimal with "$" ("$1A2B").
// Blanks around the text are ignored. The number must fit 32 bits (decimal
// -2147483648..4294967295, hexadecimal up to
// FFFFFFFF, leading zeros allowed); anything else, "0x" alone
// included, gives 0. Only the low 16 bits are kept: 70000 gives 4464, -1 gives
// 65535.
uint16_t ParseProfileInteger(std::string_view text);

// True when `text` is a number by the rules above (and so does not read as 0
// merely because it is none).
bool ProfileIntegerParses(std::string_view text);

// The number `text` gives before it is cut to 16 bits; none when it is no
// number by the rules above. A word holds 0 to 65535: any other value loses
// bits when it is stored.
std::optional<int64_t> ProfileIntegerValue(std::string_view text);
inline bool FitsProfileWord(int64_t value) { return value >= 0 && value <= 0xFFFF; }
