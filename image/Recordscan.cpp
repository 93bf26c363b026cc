#include "Recordscan.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "Hexcursor.h"
#include "Hexdigits.h"
#include "Hexfile.h"
#include "Recordwalk.h"

namespace {

// Past the end record a line is looked at up to this length; a record line
// is at most a few hundred characters, so only text is cut.
constexpr std::size_t kLongestLine = 1 << 16;

// What may stand around and between records on a line.
constexpr std::string_view kBlanks = " \t\r";

void CountAfterEnd(TAfterEnd& after, uint64_t address, uint64_t length) {
  if (length == 0) return;
  after.Start = after.Records == 0 ? address : std::min(after.Start, address);
  after.End = after.Records == 0 ? address + length : std::max(after.End, address + length);
  if (after.Records < UINT32_MAX) ++after.Records;
  after.Bytes += length;
}

// One line past the end record, for the HEX records it holds: each ':' that
// starts a record of good checksum, as the reader would have read it. True
// when the line holds one, of whatever type.
bool ScanHexLine(std::string_view line, uint32_t& upper, TAfterEnd& after) {
  std::array<uint8_t, THexFile::kMaxRecordBytes> bytes;
  std::size_t pos = 0;
  bool found = false;
  while ((pos = line.find(':', pos)) != std::string_view::npos) {
    const std::string_view rest = line.substr(pos + 1);
    uint8_t count = 0;
    ++pos;
    if (rest.size() < 2 || !hexdigits::Decode(rest.data(), 1, &count)) continue;
    if (count == 0) {  // another end record: a glued file's next part starts afresh
      upper = 0;
      found = true;
      continue;
    }
    const std::size_t byteLength = std::size_t{count} + 4;
    if (rest.size() < 2 + 2 * byteLength || !hexdigits::Decode(rest.data() + 2, byteLength, bytes.data()) ||
        (count + THexFile::Checksum(bytes.data(), byteLength)) % 256 != 0)
      continue;
    pos += 2 + 2 * byteLength;
    found = true;
    const uint32_t address = (static_cast<uint32_t>(bytes[0]) << 8) | bytes[1];
    switch (bytes[2]) {
      case 1: upper = 0; break;
      case 2: upper = (static_cast<uint32_t>(bytes[3]) << 12) + (static_cast<uint32_t>(bytes[4]) << 4); break;
      case 4: upper = ((static_cast<uint32_t>(bytes[3]) << 8) + bytes[4]) << 16; break;
      case 3:
      case 5: break;
      default: CountAfterEnd(after, uint64_t{upper} + address, count); break;
    }
  }
  return found;
}

// One line past the end record, for the S-records it holds: records one
// after the other, blanks between them; the first thing that is no record
// of good checksum makes the rest of the line text. True when the line holds
// one, of whatever type.
bool ScanSrecLine(std::string_view line, TAfterEnd& after) {
  std::array<uint8_t, kSrecMaxRecordBytes> bytes;
  std::size_t pos = 0;
  for (bool found = false;; found = true) {
    pos = line.find_first_not_of(kBlanks, pos);
    if (pos == std::string_view::npos || line.size() - pos < 4 || line[pos] != 'S') return found;
    const char typeDigit = line[pos + 1];
    if (typeDigit < '0' || typeDigit > '9' || typeDigit == '4') return found;
    const int type = typeDigit - '0';
    uint8_t count = 0;
    if (!hexdigits::Decode(line.data() + pos + 2, 1, &count)) return found;
    const std::size_t addressLength = kSrecAddressLength[static_cast<std::size_t>(type)];
    if (count < addressLength + 1 || line.size() - pos - 4 < 2 * std::size_t{count}) return found;
    if (!hexdigits::Decode(line.data() + pos + 4, count, bytes.data())) return found;
    unsigned sum = count;
    for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
    if ((sum & 0xFF) != 0xFF) return found;
    pos += 4 + 2 * std::size_t{count};
    if (type < 1 || type > 3) continue;
    uint64_t address = 0;
    for (std::size_t i = 0; i < addressLength; ++i) address = (address << 8) | bytes[i];
    CountAfterEnd(after, address, count - addressLength - 1);
  }
}

bool IsHexDigit(char c) { return hexdigits::kValue[static_cast<unsigned char>(c)] >= 0; }

// A line that begins as a record of either format begins: ':' and a byte
// count, or 'S', the type digit and at least the byte count, two address
// bytes and the checksum that every S-record has. Text such as "built
// 12:30" or "S7 board" does not.
bool LooksLikeRecord(std::string_view line) {
  const std::size_t start = line.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return false;
  line.remove_prefix(start);
  const auto hexDigitsFrom = [&](std::size_t from, std::size_t count) {
    if (line.size() < from + count) return false;
    return std::all_of(line.begin() + static_cast<std::ptrdiff_t>(from),
                       line.begin() + static_cast<std::ptrdiff_t>(from + count), IsHexDigit);
  };
  if (line.front() == ':') return hexDigitsFrom(1, 2);
  return line.size() >= 2 && line[0] == 'S' && line[1] >= '0' && line[1] <= '9' && hexDigitsFrom(2, 8);
}

// One line past the end record: the records of both formats it holds (two
// files glued together need not be of one format), or, when none reads, the
// line as one record that cannot be read if it looks like one.
void ScanLineAfterEnd(std::string_view line, uint32_t& upper, TAfterEnd& after) {
  const bool hex = ScanHexLine(line, upper, after);
  const bool srec = ScanSrecLine(line, after);
  if (hex || srec || !LooksLikeRecord(line)) return;
  if (after.Records < UINT32_MAX) ++after.Records;
  if (after.Unreadable < UINT32_MAX) ++after.Unreadable;
}

// The walk's verdict on the text and, when an end record stopped it, what
// stands after that record, line by line (the rest of the end record's own
// line first: a record glued onto it counts as well).
template <class Walk>
TTextScan ScanText(THexTextSource& source, TDataSink& sink, Walk walk) {
  THexCursor cursor(source);
  TTextScan scan;
  const TRecordWalk walked =
      walk(cursor, [&](uint32_t address, const uint8_t*, uint32_t length) { sink.Data(address, length, true); });
  scan.Result = walked.Result;
  if (walked.Result != irOk) {
    scan.Line = walked.Line;
    return scan;
  }
  // An S-record text may end after a count record, with no end record to look past.
  if (!walked.EndRecord) return scan;
  scan.AfterEnd.EndLine = walked.Line;
  std::string line;
  uint32_t upper = 0;  // of the HEX records after the end: they start afresh
  while (cursor.TakeLine(line, kLongestLine)) ScanLineAfterEnd(std::string_view(line), upper, scan.AfterEnd);
  return scan;
}

}  // namespace

TTextScan ScanHexRecords(THexTextSource& source, TDataSink& sink) {
  return ScanText(source, sink, [](THexCursor& cursor, auto&& data) { return WalkHexRecords(cursor, data); });
}

TTextScan ScanSrecords(THexTextSource& source, TDataSink& sink) {
  return ScanText(source, sink, [](THexCursor& cursor, auto&& data) { return WalkSrecords(cursor, data); });
}
