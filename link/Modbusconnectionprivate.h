#pragma once
// The state of a TModbusConnection, shared by the link and its worker.

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "Autoresetevent.h"
#include "Modbusconnection.h"
#include "Modbusprotocol.h"
#include "Modbusthreadread.h"

struct TModbusConnection::Private {
  // Read by the worker while the window thread changes them. The link is
  // connected exactly while it holds a handle: there is no second flag that
  // could disagree with it.
  std::atomic<FT_HANDLE> Handle{nullptr};
  bool IsOpen() const { return Handle.load() != nullptr; }
  std::atomic<uint16_t> MaxRetries{3};
  std::atomic<uint16_t> ReadTimeout{1};
  std::atomic<uint16_t> WriteTimeout{50};
  std::atomic<bool> FastReplyEnd{false};
  std::atomic<bool> InFlight{false};  // the worker holds a transaction taken from the queue
  // The silence that ends a frame at the present baud rate.
  std::atomic<uint32_t> FrameGapUs{Modbus::kFixedFrameGapUs};

  // Window thread only.
  uint16_t QueueDepth = 50;
  bool OpenAtLoaded = false;  // Connected as stored before Loaded
  uint16_t LatencyTimer = 1;
  uint16_t DeviceId = 0;
  FtBaud_t BaudRate = br57600;
  ParityBits_t Parity = prNone;
  StopBits_t StopBits = sbTwoStopBits;
  DataBits_t DataBits = dbEight;
  std::vector<TModbusTransactionSink*> Clients;
  TModbusTransaction RemoteSlot{};
  std::unique_ptr<THiddenWindow> Window;

  TTimeouts Timeouts;

  std::mutex PendingMutex;  // guards Pending; held for queue operations only
  std::deque<TModbusTransaction> Pending;
  std::mutex CompletedMutex;  // guards Completed; never held with PendingMutex
  std::deque<TModbusTransaction> Completed;
  TAutoResetEvent WorkEvent;

  // Held by the worker around each of its adapter calls and by Close around
  // FT_Close, so a handle is never closed under a read in progress; Close
  // waits at most one read time-out.
  std::mutex AdapterMutex;

  std::unique_ptr<TModbusThreadRead> Worker;
};
