#pragma once
// The record that travels between a client and its link, and the frame check.

#include <cstdint>

#include "Modbusprotocol.h"

class TCustomModbusClient;

enum TTransactionStatus : uint8_t {
  tsNoReply = 0,    // fewer than 3 bytes came back (silence after all attempts)
  tsBadFrame = 1,   // CRC mismatch, or a reply from another address or of another function
  tsException = 2,  // (client) the reply's function byte has bit 7 set
  tsOk = 3,
};

struct TTransactionInfo {
  int32_t TransactionId = 0;
  uint8_t ServerAddress = 0;
  void* UserData = nullptr;
  uint16_t Attempts = 0;
  TTransactionStatus Status = tsNoReply;
  uint8_t ExceptionCode = 0;
  // The adapter's status of the last read that failed (FT_STATUS; 0 while
  // the reads work): what a silence was, a port gone or a server that closed.
  uint32_t AdapterStatus = 0;
};

// A plain record copied by value; copies share the two buffers. Only the
// link's queueing, completion and DeleteTransaction allocate or release them.
struct TModbusTransaction {
  uint8_t* Reply = nullptr;
  // The receive buffer holds 256 bytes, one more than 8 bits can count, and
  // 256 bytes is also the longest legal RTU frame. The length is therefore
  // carried in 16 bits so that a full buffer is judged on its real length
  // instead of wrapping to 0 and passing for silence.
  uint16_t ReplyLength = 0;
  uint8_t* Request = nullptr;
  uint8_t RequestLength = 0;
  TCustomModbusClient* Client = nullptr;
  TTransactionInfo Info;
};

// The largest reply the link assembles for one transaction: the longest RTU frame.
constexpr int kMaxReplyLength = static_cast<int>(Modbus::kMaxFrameLength);

// Sets Status from Reply/ReplyLength: fewer than 3 bytes is tsNoReply; then the
// last two bytes must equal Crc16 of the rest (tsOk), otherwise tsBadFrame.
// Neither the address nor the function code is looked at here.
void CheckFrame(TModbusTransaction& transaction);

// The id that follows `previous` in the link's numbering: 1, 2, ...,
// 2147483647, then 0 and on again.
int32_t NextTransactionId(int32_t previous);
