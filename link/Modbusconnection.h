#pragma once
// The Modbus RTU link: one adapter, its line settings and time-outs, the queue
// of pending transactions, the worker thread that puts them on the line, and
// the dispatch of completed transactions to the registered clients on the
// thread that owns the link.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "Component.h"
#include "Ftd2xx.h"
#include "Messagewindow.h"
#include "Modbustransaction.h"
#include "Transactionsink.h"

class TCustomModbusClient;
class TModbusConnection;
class TModbusThreadRead;

enum FtBaud_t : uint8_t {
  br300,
  br600,
  br1200,
  br2400,
  br4800,
  br9600,
  br14400,
  br19200,
  br38400,
  br57600,
  br115200,
  br230400,
  br460800,
  br921600,
};
enum ParityBits_t : uint8_t { prNone, prOdd, prEven, prMark, prSpace };
enum StopBits_t : uint8_t { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum DataBits_t : uint8_t { dbFive, dbSix, dbSeven, dbEight };

// Bits per second of each FtBaud_t ordinal.
uint32_t BaudRateValue(FtBaud_t rate);

// Results of the link's queue calls, returned as int32_t. -3 says "full" to
// the call that adds a transaction and "empty" to the calls that take one.
enum TLinkResult : int32_t {
  lrOk = 0,
  lrNoRequestBytes = -1,  // a request length without request bytes
  lrClosed = -2,          // the link is not connected
  lrQueueFull = -3,
  lrQueueEmpty = -3,
};

// What a failing adapter call raises: the adapter's status value itself, a
// plain FT_STATUS and no exception object, so that a front end can tell the
// reason (busy, permission denied, unplugged) by its number. Catch it by this
// name.
using EAdapterStatus = FT_STATUS;

class EModbusConnection : public std::runtime_error {
 public:
  explicit EModbusConnection(int32_t messageIndex);
  int32_t ErrorCode = -1;  // no system error
  int32_t MessageIndex = 0;
};

// Read and write time-outs of a link, in milliseconds.
class TTimeouts : public TPersistent {
 public:
  TTimeouts() = default;
  void SetOwnerLink(TModbusConnection* owner) { FOwner = owner; }
  TModbusConnection* OwnerLink() const { return FOwner; }

  int32_t MinReadInterval() const;
  int32_t MaxReadInterval() const;
  int32_t WriteTotalConstant() const;
  // Raise EModbusConnection ("Invalid property - out of range") when the value
  // would break MinReadInterval <= MaxReadInterval; an equal value does nothing.
  void SetMinReadInterval(int32_t value);
  void SetMaxReadInterval(int32_t value);
  void SetWriteTotalConstant(int32_t value);

  void AssignTo(TPersistent& dest) const override;
  const char* ClassName() const override { return "TTimeouts"; }

 private:
  friend class TModbusConnection;
  TModbusConnection* FOwner = nullptr;
  // Read by the worker thread while the window thread may set them.
  std::atomic<int32_t> FMinReadInterval{10};
  std::atomic<int32_t> FMaxReadInterval{50};
  std::atomic<int32_t> FWriteTotalConstant{1000};
};

using TFrameEvent = std::function<void(TComponent* Sender, const uint8_t* Data)>;

class TModbusConnection : public TComponent {
 public:
  explicit TModbusConnection(TComponent* owner);
  ~TModbusConnection() override;

  void Loaded() override;

  // Published properties.
  bool Connected() const;
  void SetConnected(bool value);
  uint16_t QueueDepth() const;
  void SetQueueDepth(uint16_t value);
  uint16_t MaxRetries() const;
  void SetMaxRetries(uint16_t value);  // 0 is ignored
  int32_t ClientCount() const { return GetClientCount(); }
  uint16_t LatencyTimer() const;
  void SetLatencyTimer(uint16_t value);
  uint16_t DeviceId() const;
  void SetDeviceId(uint16_t value);
  FtBaud_t BaudRate() const;
  void SetBaudRate(int ordinal);  // clamped to br300..br921600
  ParityBits_t Parity() const;
  void SetParity(ParityBits_t value);
  StopBits_t StopBits() const;
  void SetStopBits(StopBits_t value);
  DataBits_t DataBits() const;
  void SetDataBits(DataBits_t value);
  TTimeouts& Timeouts();
  const TTimeouts& Timeouts() const;
  void SetTimeouts(const TTimeouts& value);
  // Off by default. On, a read ends as soon as the reply is as long as its
  // request implies (Modbus function 3, 6, 16, 20, 21, 43/14 or an exception)
  // and its CRC is good, instead of after a whole read time-out of silence;
  // the next request then waits the 3.5-character gap. Any other reply is
  // read as without it (time-outs, pause, second look, attempts).
  bool FastReplyEnd() const;
  void SetFastReplyEnd(bool value);

  TNotifyEvent OnAfterOpen;
  TNotifyEvent OnAfterClose;
  TNotifyEvent OnBeforeOpen;
  TNotifyEvent OnBeforeClose;
  TFrameEvent OnFrameReceive;
  TFrameEvent OnFrameSend;  // a handler slot only: nothing raises it

  // Binding to the adapter. A failing adapter call throws its status (EAdapterStatus).
  void Open();
  void Close();
  virtual void ApplyTimeouts();
  void SetDataParams();
  void SetBuffersSize(uint16_t inSize, uint16_t outSize);
  void SetReadTimeout(uint16_t ms);
  int32_t CountConnectedDevices();

  // Transaction queue (window thread).
  // lrOk queued, lrClosed, lrQueueFull, lrNoRequestBytes (null with a length).
  int32_t EnqueueTransaction(TModbusTransaction transaction);
  int32_t CountPendingTransactions(TModbusTransactionSink* client);
  // True while the worker works on a transaction it has taken from the queue
  // (sending it, reading its reply, handing it over as completed).
  bool TransactionInFlight() const;
  void DiscardPendingTransactions();
  static void DeleteTransaction(TModbusTransaction transaction);
  // Clients register in their Loaded step; a client unregisters before it is destroyed.
  void RegisterClient(TModbusTransactionSink* client);
  void UnregisterClient(TModbusTransactionSink* client);
  int32_t GetClientCount() const;
  // Takes the oldest pending transaction out unsent into the remote slot,
  // which owns it from then on (a later take releases the previous one).
  int32_t RemoteTransaction();  // lrOk, lrClosed, lrQueueEmpty
  const TModbusTransaction& RemoteSlot() const;

  // Completion side (window thread).
  void ProcessRemoteTransaction(TModbusTransaction transaction);
  int32_t PopRxTransaction(TModbusTransaction* transaction);  // lrOk, lrQueueEmpty
  void DiscardRxTransactions();
  void WindowMethod(TMessage& message);
  void DoReadComplete();

  static void CheckReplyFrame(TModbusTransaction* transaction);
  static int32_t GetNextUniqueID();

  // Worker side: the oldest pending transaction (lrOk, lrClosed, lrQueueEmpty),
  // and the hand-over of a finished one to the completed queue (always lrOk).
  int32_t PopPendingTransaction(TModbusTransaction* transaction);
  int32_t EnqueueRxTransaction(TModbusTransaction* transaction);

  struct Private;

 private:
  friend class TModbusThreadRead;
  std::unique_ptr<Private> d;
};
