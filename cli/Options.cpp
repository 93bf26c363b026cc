#include "Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "Quotedtext.h"

namespace {
bool ParseNumber(const std::string& text, uint64_t limit, uint64_t* out) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);  // 0x.. hex, else decimal (or 0.. octal)
  if (errno != 0 || end == text.c_str() || *end != '\0' || v > limit) return false;
  *out = v;
  return true;
}
}  // namespace

std::string CheckSeconds(const std::string& text) {
  constexpr double kWeek = 7 * 24 * 3600.0;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod takes "nan" and "inf"; neither is a time limit.
  if (text.empty() || end == text.c_str() || *end != '\0' || !std::isfinite(v))
    return EchoedInQuotes(text, '\'') + " is not a number of seconds";
  if (v <= 0) return EchoedInQuotes(text, '\'') + " is not above 0 seconds";
  if (v > kWeek || errno == ERANGE) return EchoedInQuotes(text, '\'') + " is more than a week (604800 seconds)";
  return {};
}

bool ParseFirmwareFormat(const std::optional<std::string>& name, const std::optional<std::string>& address,
                         FirmwareFormat* out, std::string* error) {
  if (!name && !address) return true;
  TImageFormat_t format = ifHex;
  if (name && !ParseImageFormat(*name, &format)) {
    *error = "--format: unknown format " + EchoedInQuotes(*name, '\'') + ": give hex, srec, elf or bin";
    return false;
  }
  const bool binary = name && format == ifBin;
  if (!binary && address) {
    *error = "--address places a raw binary and needs --format bin";
    return false;
  }
  if (binary && !address) {
    *error = "--format bin needs --address A, the address of the file's first byte";
    return false;
  }
  uint64_t at = 0;
  if (address && !ParseNumber(*address, 0xFFFFFFFFull, &at)) {
    *error = "--address " + EchoedInQuotes(*address, '\'') + " is not a number below 2^32";
    return false;
  }
  out->Forced = true;
  out->Reader = {format, static_cast<uint32_t>(at)};
  return true;
}

bool ParseSectionGeometry(const std::string& text, SectionGeometry* out, std::string* error) {
  std::vector<std::string> parts;
  std::stringstream ss(text);
  std::string part;
  while (std::getline(ss, part, ':')) parts.push_back(part);
  if (parts.size() < 3 || parts.size() > 4) {
    *error = "expected START:PAGESIZE:PAGECOUNT[:KIND], got " + EchoedInQuotes(text, '\'');
    return false;
  }
  uint64_t start = 0, size = 0, count = 0, kind = 1;
  if (!ParseNumber(parts[0], 0xFFFFFFFFull, &start)) {
    *error = "start address " + EchoedInQuotes(parts[0], '\'') + " is not a number below 2^32";
    return false;
  }
  if (!ParseNumber(parts[1], 0xFFFF, &size)) {
    *error = "page size " + EchoedInQuotes(parts[1], '\'') + " is not a number from 0 to 65535";
    return false;
  }
  if (!ParseNumber(parts[2], 0xFFFF, &count)) {
    *error = "page count " + EchoedInQuotes(parts[2], '\'') + " is not a number from 0 to 65535";
    return false;
  }
  if (parts.size() == 4 && !ParseNumber(parts[3], 0xFFFF, &kind)) {
    *error = "kind " + EchoedInQuotes(parts[3], '\'') + " is not a number from 0 to 65535";
    return false;
  }
  out->StartAddress = static_cast<uint32_t>(start);
  out->PageSize = static_cast<uint16_t>(size);
  out->PageCount = static_cast<uint16_t>(count);
  out->Kind = static_cast<uint16_t>(kind);
  return true;
}
