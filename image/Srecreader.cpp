#include "Srecreader.h"

#include <array>
#include <cstdint>

#include "Hexcursor.h"
#include "Hexdigits.h"
#include "Hexfile.h"
#include "Imageresult.h"

namespace {

// The byte count is one byte: up to 255 bytes of address, data and checksum.
constexpr std::size_t kMaxRecordBytes = 255;

// Address bytes of each record type; 0 for the reserved S4.
constexpr std::array<uint8_t, 10> kAddressLength = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

}  // namespace

int ReadSrecords(THexTextSource& source, THexFile& image, int* errorLine) {
  THexCursor cursor(source);
  std::array<char, 2 * kMaxRecordBytes> scratch;
  std::array<uint8_t, kMaxRecordBytes> bytes;
  uint32_t dataRecords = 0;
  bool endsAfterCount = false;  // the record read last was a count that matched
  if (errorLine != nullptr) *errorLine = 0;
  const auto refuse = [&](int result) {
    if (errorLine != nullptr) *errorLine = cursor.Line();
    return result;
  };

  for (;;) {
    const int start = cursor.NextNonBlank();
    if (start < 0) return endsAfterCount ? irOk : refuse(irEnded);
    if (start != 'S') return refuse(irBadRecord);
    const char* head = cursor.Take(3, scratch.data());  // type digit and byte count
    if (head == nullptr) return refuse(irEnded);
    if (head[0] < '0' || head[0] > '9' || head[0] == '4') return refuse(irBadRecord);
    const int type = head[0] - '0';
    uint8_t count = 0;
    if (!hexdigits::Decode(head + 1, 1, &count)) return refuse(irChecksum);
    const std::size_t addressLength = kAddressLength[type];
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
        image.WriteData(address, bytes.data() + addressLength, static_cast<uint32_t>(dataLength));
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
        return irOk;
    }
  }
}
