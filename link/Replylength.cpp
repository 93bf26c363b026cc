#include "Replylength.h"

#include <algorithm>

#include "Modbuscrc.h"
#include "Modbusprotocol.h"
#include "Replymatch.h"

namespace {

using namespace Modbus;

// Read Device Identification: a fixed header, then NumberOfObjects triples of
// id, length and value. Whether more objects follow in another transaction
// does not matter: this reply ends after the objects it announces.
// `needed` is set when the bytes so far end before the point that tells more.
size_t DeviceIdentificationLength(const uint8_t* reply, size_t received, size_t* needed) {
  constexpr size_t kHeader = 8;  // address, function, MEI type, code, conformity, more, next id, count
  if (received < 3) return *needed = 3, 0;
  if (reply[2] != kMeiReadDeviceIdentification) return 0;
  if (received < kHeader) return *needed = kHeader, 0;
  size_t pos = kHeader;
  for (unsigned object = 0; object < reply[7]; ++object) {
    if (pos + 2 > received) return *needed = pos + 2, 0;
    pos += 2 + reply[pos + 1];
    if (pos + kCrcLength > kMaxFrameLength) return 0;
  }
  return pos + kCrcLength;
}

size_t NormalReplyLength(const uint8_t* request, size_t requestLength, const uint8_t* reply, size_t received,
                         size_t* needed) {
  switch (request[1]) {
    case fcReadHoldingRegisters:
      // The byte count is the one asked for (MatchReply).
      if (requestLength < 8) return 0;
      return 3 + 2u * GetBe16(request + 4) + kCrcLength;
    case fcWriteSingleRegister:
    case fcWriteMultipleRegisters: return 8;
    case fcReadFileRecord:
      if (received < 3) return *needed = 3, 0;
      return 3 + reply[2] + kCrcLength;
    case fcWriteFileRecord:
      // The device echoes the whole request.
      return requestLength;
    case fcEncapsulatedInterface:
      if (requestLength < 3 || request[2] != kMeiReadDeviceIdentification) return 0;
      return DeviceIdentificationLength(reply, received, needed);
    default: return 0;
  }
}

// The implied length, or 0 with `needed` set to how many bytes must be in
// before more can be told (left 0 when the reply does not fit the request).
size_t ImpliedLength(const uint8_t* request, size_t requestLength, const uint8_t* reply, size_t received,
                     size_t* needed) {
  *needed = 0;
  if (!request || requestLength < 2) return 0;
  size_t length = 0;
  switch (MatchReply(request, requestLength, reply, received)) {
    // The next byte tells more: the function, or a read's byte count.
    case TReplyMatch::CannotTell: return *needed = received + 1, 0;
    case TReplyMatch::Exception: length = kExceptionReplyLength; break;
    case TReplyMatch::Answer: length = NormalReplyLength(request, requestLength, reply, received, needed); break;
    // Not the expected answer: only the silence after it can end it.
    case TReplyMatch::OtherServer:
    case TReplyMatch::OtherFunction:
    case TReplyMatch::OtherByteCount: return 0;
  }
  return length <= kMaxFrameLength ? length : 0;
}

}  // namespace

size_t ExpectedReplyLength(const uint8_t* request, size_t requestLength, const uint8_t* reply, size_t received) {
  size_t needed = 0;
  return ImpliedLength(request, requestLength, reply, received, &needed);
}

size_t ReplyBytesWanted(const uint8_t* request, size_t requestLength, const uint8_t* reply, size_t received) {
  if (received >= kMaxFrameLength) return 0;
  const size_t room = kMaxFrameLength - received;
  size_t needed = 0;
  const size_t expected = ImpliedLength(request, requestLength, reply, received, &needed);
  size_t target = expected ? expected : needed;
  // Nothing to go by: take whatever comes, as the silence rule does.
  if (target == 0 || target <= received) return room;
  // No reply is shorter than an exception reply, so asking for that much
  // first never waits for bytes that cannot come.
  target = std::max(target, kExceptionReplyLength);
  return std::min(target - received, room);
}

bool IsReplyComplete(const uint8_t* request, size_t requestLength, const uint8_t* reply, size_t received) {
  const size_t expected = ExpectedReplyLength(request, requestLength, reply, received);
  return received == expected && HasGoodCrc16(reply, received);
}
