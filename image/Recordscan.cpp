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

void CountAfterEnd(TAfterEnd& after, uint64_t address, uint64_t length) {
  if (length == 0) return;
  after.Start = after.Records == 0 ? address : std::min(after.Start, address);
  after.End = after.Records == 0 ? address + length : std::max(after.End, address + length);
  if (after.Records < UINT32_MAX) ++after.Records;
  after.Bytes += length;
}

// One line past the end record, for the HEX records it holds: each ':' that
// starts a record of good checksum, as the reader would have read it.
void ScanHexLine(std::string_view line, uint32_t& upper, TAfterEnd& after) {
  std::array<uint8_t, THexFile::kMaxRecordBytes> bytes;
  std::size_t pos = 0;
  while ((pos = line.find(':', pos)) != std::string_view::npos) {
    const std::string_view rest = line.substr(pos + 1);
    uint8_t count = 0;
    ++pos;
    if (rest.size() < 2 || !hexdigits::Decode(rest.data(), 1, &count)) continue;
    if (count == 0) {  // another end record: a glued file's next part starts afresh
      upper = 0;
      continue;
    }
    const std::size_t byteLength = std::size_t{count} + 4;
    if (rest.size() < 2 + 2 * byteLength || !hexdigits::Decode(rest.data() + 2, byteLength, bytes.data()) ||
        (count + THexFile::Checksum(bytes.data(), byteLength)) % 256 != 0)
      continue;
    pos += 2 + 2 * byteLength;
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
}

// One line past the end record, for the S-records it holds: records one
// after the other, blanks between them; the first thing that is no record
// of good checksum makes the rest of the line text.
void ScanSrecLine(std::string_view line, TAfterEnd& after) {
  std::array<uint8_t, kSrecMaxRecordBytes> bytes;
  std::size_t pos = 0;
  for (;;) {
    pos = line.find_first_not_of(" \t\r", pos);
    if (pos == std::string_view::npos || line.size() - pos < 4 || line[pos] != 'S') return;
    const char typeDigit = line[pos + 1];
    if (typeDigit < '0' || typeDigit > '9' || typeDigit == '4') return;
    const int type = typeDigit - '0';
    uint8_t count = 0;
    if (!hexdigits::Decode(line.data() + pos + 2, 1, &count)) return;
    const std::size_t addressLength = kSrecAddressLength[static_cast<std::size_t>(type)];
    if (count < addressLength + 1 || line.size() - pos - 4 < 2 * std::size_t{count}) return;
    if (!hexdigits::Decode(line.data() + pos + 4, count, bytes.data())) return;
    unsigned sum = count;
    for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
    if ((sum & 0xFF) != 0xFF) return;
    pos += 4 + 2 * std::size_t{count};
    if (type < 1 || type > 3) continue;
    uint64_t address = 0;
    for (std::size_t i = 0; i < addressLength; ++i) address = (address << 8) | bytes[i];
    CountAfterEnd(after, address, count - addressLength - 1);
  }
}

// The walk's verdict on the text and, when an end record stopped it, what
// stands after that record, line by line (the rest of the end record's own
// line first: a record glued onto it counts as well).
template <class Walk, class LineScan>
TTextScan ScanText(THexTextSource& source, TDataSink& sink, Walk walk, LineScan lineScan) {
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
  while (cursor.TakeLine(line, kLongestLine)) lineScan(std::string_view(line), scan.AfterEnd);
  return scan;
}

}  // namespace

TTextScan ScanHexRecords(THexTextSource& source, TDataSink& sink) {
  return ScanText(
      source, sink, [](THexCursor& cursor, auto&& data) { return WalkHexRecords(cursor, data); },
      [upper = uint32_t{0}](std::string_view line, TAfterEnd& after) mutable { ScanHexLine(line, upper, after); });
}

TTextScan ScanSrecords(THexTextSource& source, TDataSink& sink) {
  return ScanText(
      source, sink, [](THexCursor& cursor, auto&& data) { return WalkSrecords(cursor, data); },
      [](std::string_view line, TAfterEnd& after) { ScanSrecLine(line, after); });
}
