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

std::optional<uint16_t> TryParse(std::string_view text) {
  text = Trim(text);
  uint64_t value = 0;
  if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::string_view digits = text.substr(2);
    if (!ParseWhole(digits, 16, value) || value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<uint16_t>(value);
  }
  if (!text.empty() && text[0] == '$') {
    std::string_view digits = text.substr(1);
    if (!ParseWhole(digits, 16, value) || value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<uint16_t>(value);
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
  return static_cast<uint16_t>(negative ? (0 - value) : value);
}

}  // namespace

uint16_t ParseProfileInteger(std::string_view text) { return TryParse(text).value_or(0); }

bool ProfileIntegerParses(std::string_view text) { return TryParse(text).has_value(); }
