#pragma once
// The link's worker: takes pending transactions one at a time, puts each on
// the line with its attempts, and hands every one back completed.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "Autoresetevent.h"
#include "Modbustransaction.h"

class TModbusConnection;

// What ReceiveReply returns (as int32_t).
enum TReceiveResult : int32_t {
  rrDone = 0,            // the read ended in silence, a full buffer or a whole reply
  rrAdapterFailed = -4,  // an adapter read failed; the reply is left as it was
  rrStopped = -5,        // the worker was told to stop; the reply is left as it was
};

class TModbusThreadRead {
 public:
  // Created suspended: the thread runs from Resume on.
  explicit TModbusThreadRead(TModbusConnection& connection);
  // Requests termination and waits for the body to return.
  ~TModbusThreadRead();
  TModbusThreadRead(const TModbusThreadRead&) = delete;
  TModbusThreadRead& operator=(const TModbusThreadRead&) = delete;

  void Resume();
  void Terminate();
  bool Terminated() const { return FTerminated.load(); }
  void WaitFor();

  // Reads until one whole read time-out passes without a byte, from `start`
  // in the receive buffer: rrDone, rrAdapterFailed or rrStopped.
  int32_t ReceiveReply(int start, TModbusTransaction& transaction);

 private:
  void Execute();
  void RunAttempts(TModbusTransaction& transaction);
  void SendRequest(TModbusTransaction& transaction);
  void CompleteTransaction(TModbusTransaction& transaction);

  TModbusConnection& FConnection;
  TModbusTransaction FTransaction;
  uint8_t FRxBuffer[kMaxReplyLength] = {};
  TAutoResetEvent FPauseEvent;  // only Terminate sets it, to cut a pause short
  std::atomic<bool> FTerminated{false};
  std::thread FThread;
  // When the last byte of a reply came in: with FastReplyEnd the next request
  // waits for the frame gap from here.
  std::chrono::steady_clock::time_point FLastByteAt{};
};
