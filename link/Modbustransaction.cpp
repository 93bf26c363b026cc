#include "Modbustransaction.h"

#include "Modbuscrc.h"

void CheckFrame(TModbusTransaction& t) {
  const unsigned n = t.ReplyLength;
  if (n < 3 || t.Reply == nullptr) {
    t.Info.Status = tsNoReply;
    return;
  }
  t.Info.Status = HasGoodCrc16(t.Reply, n) ? tsOk : tsBadFrame;
}

int32_t NextTransactionId(int32_t previous) {
  // Wrap in unsigned arithmetic: signed overflow is undefined.
  const auto next = static_cast<int32_t>(static_cast<uint32_t>(previous) + 1u);
  return next < 0 ? 0 : next;
}
