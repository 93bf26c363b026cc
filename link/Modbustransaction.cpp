#include "Modbustransaction.h"

#include "Modbuscrc.h"

void CheckFrame(TModbusTransaction& t) {
  const unsigned n = t.ReplyLength;
  if (n < 3 || t.Reply == nullptr) {
    t.Info.Status = tsNoReply;
    return;
  }
  const uint16_t received = static_cast<uint16_t>(t.Reply[n - 2] << 8 | t.Reply[n - 1]);
  // n <= 256, so the CRC covers at most 254 bytes and fits the 8-bit count.
  const uint16_t computed = Crc16(t.Reply, static_cast<uint8_t>(n - 2));
  t.Info.Status = received == computed ? tsOk : tsBadFrame;
}

int32_t NextTransactionId(int32_t previous) {
  // Wrap in unsigned arithmetic: signed overflow is undefined.
  const auto next = static_cast<int32_t>(static_cast<uint32_t>(previous) + 1u);
  return next < 0 ? 0 : next;
}
