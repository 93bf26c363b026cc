#include "Serialstamp.h"

#include <cerrno>
#include <cstdlib>

#include "Hexfile.h"

bool ParseSerialValue(const std::string& text, uint64_t* out) {
  if (text.empty() || text.size() > 20) return false;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const size_t first = hex ? 2 : 0;
  // strtoull would take a sign and blanks; a number here is digits only.
  for (size_t i = first; i < text.size(); ++i) {
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    const bool hexDigit = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit && !(hex && hexDigit)) return false;
  }
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str() + first, &end, hex ? 16 : 10);
  if (errno == ERANGE || *end != '\0') return false;
  *out = v;
  return true;
}

bool ParseSerialPlacement(const std::string& text, TSerialPlacement* out, std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    return false;
  };
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t colon = text.find(':', from);
    parts.push_back(text.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  if (parts.size() < 2 || parts.size() > 3) return fail("expected ADDRESS:BYTES[:le|be|ascii], got \"" + text + "\"");
  uint64_t address = 0, bytes = 0;
  if (!ParseSerialValue(parts[0], &address) || address > 0xFFFFFFFFull)
    return fail("the address \"" + parts[0] + "\" is no 32-bit number");
  if (!ParseSerialValue(parts[1], &bytes) || bytes < 1 || bytes > 8)
    return fail("the byte count \"" + parts[1] + "\" is not 1 to 8");
  if (address + bytes - 1 > 0xFFFFFFFFull) return fail("the number's bytes run past the 32-bit address space");
  TSerialPlacement p;
  p.Address = static_cast<uint32_t>(address);
  p.Bytes = static_cast<int>(bytes);
  if (parts.size() == 3) {
    if (parts[2] == "le")
      p.Format = TSerialFormat::LittleEndian;
    else if (parts[2] == "be")
      p.Format = TSerialFormat::BigEndian;
    else if (parts[2] == "ascii")
      p.Format = TSerialFormat::Ascii;
    else
      return fail("the format \"" + parts[2] + "\" is none of le, be, ascii");
  }
  *out = p;
  return true;
}

bool SerialFits(uint64_t value, const TSerialPlacement& p) {
  if (p.Bytes < 1 || p.Bytes > 8) return false;
  if (p.Format == TSerialFormat::Ascii) {
    int digits = 1;
    for (uint64_t v = value; v >= 10; v /= 10) ++digits;
    return digits <= p.Bytes;
  }
  return p.Bytes == 8 || value < (uint64_t{1} << (8 * p.Bytes));
}

std::vector<uint8_t> SerialBytes(uint64_t value, const TSerialPlacement& p) {
  std::vector<uint8_t> bytes(static_cast<size_t>(p.Bytes));
  if (p.Format == TSerialFormat::Ascii) {
    uint64_t v = value;
    for (size_t i = bytes.size(); i-- > 0;) {
      bytes[i] = static_cast<uint8_t>('0' + v % 10);
      v /= 10;
    }
    return bytes;
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(value >> (8 * i));
    bytes[p.Format == TSerialFormat::LittleEndian ? i : bytes.size() - 1 - i] = b;
  }
  return bytes;
}

bool PlacementInside(const TSerialPlacement& p, uint32_t start, uint64_t length) {
  return p.Address >= start && static_cast<uint64_t>(p.Address) + static_cast<uint64_t>(p.Bytes) <= start + length;
}

bool StampSerial(THexFile& image, const TSerialPlacement& p, uint64_t value) {
  if (!SerialFits(value, p)) return false;
  if (!PlacementInside(p, image.BaseAddress(), image.Size())) return false;
  const std::vector<uint8_t> bytes = SerialBytes(value, p);
  if (image.WriteData(p.Address, bytes.data(), static_cast<uint32_t>(bytes.size())) != 0) return false;
  // A number may read as erased memory (0xFFFF in two bytes, say): its pages
  // are sent and verified all the same, or the board keeps what it held.
  image.MarkPagesUsed(p.Address, static_cast<uint32_t>(bytes.size()));
  return true;
}
