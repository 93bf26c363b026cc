#pragma once
// The record decoders of the two text formats, one each for the readers and
// the whole-file check: each walks the records from a cursor up to the end
// record, checks every one and hands the data records on; what is done with
// the data is the caller's. Templates so that the readers' inner loop stays
// one piece of code with its sink.

#include <array>
#include <cstddef>
#include <cstdint>

#include "Hexcursor.h"
#include "Hexdigits.h"
#include "Hexfile.h"
#include "Imageresult.h"

// Address bytes of each S-record type; 0 for the reserved S4.
inline constexpr std::array<uint8_t, 10> kSrecAddressLength = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

// The byte count of an S-record is one byte: up to 255 bytes of address,
// data and checksum.
inline constexpr std::size_t kSrecMaxRecordBytes = 255;

// Where a walk through the records stopped.
struct TRecordWalk {
  int Result = irOk;       // irOk, or the refusal
  int Line = 0;            // the 1-based line of a refusal or of the end record; 0 otherwise
  bool EndRecord = false;  // an end record stopped it: the cursor stands right after it
};

// Intel HEX: any record with byte count 0 ends the text, whatever its type,
// and its rest is neither read nor checked; so does a type 1 record. Types 2
// and 4 set the upper address, 3 and 5 are skipped, data and every unassigned
// type go to `data(address, bytes, count)` with the upper address added.
template <class OnData>
TRecordWalk WalkHexRecords(THexCursor& cursor, OnData&& data) {
  std::array<char, THexFile::kMaxRecordText> scratch;
  std::array<uint8_t, THexFile::kMaxRecordBytes> bytes;
  uint32_t upperAddress = 0;
  const auto stop = [&](int result) { return TRecordWalk{result, cursor.Line(), result == irOk}; };

  for (;;) {
    if (!cursor.SkipToColon()) return stop(irEnded);
    const char* countText = cursor.Take(2, scratch.data());
    if (countText == nullptr) return stop(irEnded);
    uint8_t count = 0;
    // A byte count that is no number cannot be checked, let alone trusted
    // for the record's length.
    if (!hexdigits::Decode(countText, 1, &count)) return stop(irChecksum);
    if (count == 0) return stop(irOk);

    const std::size_t byteLength = static_cast<std::size_t>(count) + 4;
    const char* recordText = cursor.Take(2 * byteLength, scratch.data());
    if (recordText == nullptr) return stop(irEnded);
    if (!hexdigits::Decode(recordText, byteLength, bytes.data()) ||
        (count + THexFile::Checksum(bytes.data(), byteLength)) % 256 != 0)
      return stop(irChecksum);

    const uint32_t recordAddress = (static_cast<uint32_t>(bytes[0]) << 8) | bytes[1];
    // Types 2 and 4 take the two bytes after the type whatever the byte count;
    // with a count of 1 the second of them is the checksum, still inside the
    // record buffer.
    switch (bytes[2]) {
      case 1: return stop(irOk);
      case 2: upperAddress = (static_cast<uint32_t>(bytes[3]) << 12) + (static_cast<uint32_t>(bytes[4]) << 4); break;
      case 4: upperAddress = ((static_cast<uint32_t>(bytes[3]) << 8) + bytes[4]) << 16; break;
      case 3:
      case 5: break;
      default: data(upperAddress + recordAddress, bytes.data() + 3, uint32_t{count}); break;
    }
  }
}

// S-records, as ReadSrecords (Srecreader.h) describes them: S0 is checked and
// skipped, S1/S2/S3 go to `data(address, bytes, length)`, S5/S6 must count
// the data records before them, S7/S8/S9 end the walk (Line: where the end
// record starts); the text may also end right after a count that matched.
template <class OnData>
TRecordWalk WalkSrecords(THexCursor& cursor, OnData&& data) {
  std::array<char, 2 * kSrecMaxRecordBytes> scratch;
  std::array<uint8_t, kSrecMaxRecordBytes> bytes;
  uint32_t dataRecords = 0;
  bool endsAfterCount = false;  // the record read last was a count that matched
  const auto refuse = [&](int result) { return TRecordWalk{result, cursor.Line(), false}; };

  for (;;) {
    const int start = cursor.NextNonBlank();
    if (start < 0) return endsAfterCount ? TRecordWalk{} : refuse(irEnded);
    if (start != 'S') return refuse(irBadRecord);
    const int line = cursor.Line();
    const char* head = cursor.Take(3, scratch.data());  // type digit and byte count
    if (head == nullptr) return refuse(irEnded);
    if (head[0] < '0' || head[0] > '9' || head[0] == '4') return refuse(irBadRecord);
    const int type = head[0] - '0';
    uint8_t count = 0;
    if (!hexdigits::Decode(head + 1, 1, &count)) return refuse(irChecksum);
    const std::size_t addressLength = kSrecAddressLength[static_cast<std::size_t>(type)];
    if (count < addressLength + 1) return refuse(irBadRecord);

    const char* text = cursor.Take(2 * std::size_t{count}, scratch.data());
    if (text == nullptr) return refuse(irEnded);
    if (!hexdigits::Decode(text, count, bytes.data())) return refuse(irChecksum);
    // The checksum is the ones' complement of the low byte of the sum of the
    // byte count, address and data; with it added the sum is 0xFF.
    unsigned sum = count;
    for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
    if ((sum & 0xFF) != 0xFF) return refuse(irChecksum);

    uint32_t address = 0;
    for (std::size_t i = 0; i < addressLength; ++i) address = (address << 8) | bytes[i];
    const std::size_t dataLength = count - addressLength - 1;
    endsAfterCount = false;
    switch (type) {
      case 0:  // header: a name or version text, nothing to store
        break;
      case 1:
      case 2:
      case 3:
        data(address, bytes.data() + addressLength, static_cast<uint32_t>(dataLength));
        if (dataRecords < UINT32_MAX) ++dataRecords;
        break;
      case 5:
      case 6:
        if (dataLength != 0) return refuse(irBadRecord);
        if (address != dataRecords) return refuse(irBadCount);
        endsAfterCount = true;
        break;
      default:  // 7, 8, 9: the end, with the start address (not used here)
        if (dataLength != 0) return refuse(irBadRecord);
        return TRecordWalk{irOk, line, true};
    }
  }
}
