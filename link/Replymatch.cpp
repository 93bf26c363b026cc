#include "Replymatch.h"

#include "Modbusprotocol.h"

using namespace Modbus;

TReplyMatch MatchReply(const uint8_t* request, size_t requestLength, const uint8_t* reply, size_t received) {
  if (request == nullptr || requestLength < 2 || reply == nullptr || received < 2) return TReplyMatch::CannotTell;
  if (reply[0] != request[0]) return TReplyMatch::OtherServer;
  if ((reply[1] & kFunctionMask) != request[1]) return TReplyMatch::OtherFunction;
  if ((reply[1] & kExceptionBit) != 0) return TReplyMatch::Exception;
  if (request[1] == fcReadHoldingRegisters && requestLength >= 6) {
    if (received < 3) return TReplyMatch::CannotTell;
    // The count is 8 bits wide: twice the registers asked for, modulo 256.
    if (reply[2] != ((2u * GetBe16(request + 4)) & 0xFF)) return TReplyMatch::OtherByteCount;
  }
  return TReplyMatch::Answer;
}
