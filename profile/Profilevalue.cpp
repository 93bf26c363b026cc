#include "Profilevalue.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// All of `digits` must be read; from_chars alone would stop at the first
// character it does not know and accept a prefix.
bool ParseWhole(std::string_view digits, int base, uint64_t& value) {
  if (digits.empty()) return false;
  const char* end = digits.data() + digits.size();
  auto [stop, error] = std::from_chars(digits.data(), end, value, base);
  return error == std::errc() && stop == end;
}

std::optional<int64_t> TryParse(std::string_view text) {
  text = Trim(text);
  uint64_t value = 0;
  if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::string_view digits = text.substr(2);
    if (!ParseWhole(digits, 16, value) || value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<int64_t>(value);
  }
  if (!text.empty() && text[0] == '$') {
    std::string_view digits = text.substr(1);
    if (!ParseWhole(digits, 16, value) || value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<int64_t>(value);
  }
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // from_chars would take a second sign; digits only from here.
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  if (!ParseWhole(text, 10, value)) return std::nullopt;
  if (negative ? value > 0x80000000ull : value > 0xFFFFFFFFull) return std::nullopt;
  return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

}  // namespace

// The low 16 bits, of a negative number as of its two's complement.
uint16_t ParseProfileInteger(std::string_view text) { return static_cast<uint16_t>(TryParse(text).value_or(0)); }

bool ProfileIntegerParses(std::string_view text) { return TryParse(text).has_value(); }

std::optional<int64_t> ProfileIntegerValue(std::string_view text) { return TryParse(text); }
