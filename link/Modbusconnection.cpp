#include "Modbusconnection.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Modbusconnectionprivate.h"
#include "Modbusprotocol.h"

namespace {

void Check(FT_STATUS status) {
  if (status != FT_OK) throw EAdapterStatus{status};
}

void Raise(const TNotifyEvent& event, TComponent* sender) {
  if (event) event(sender);
}

// Releases a completed record however its dispatch ends.
struct DeleteOnExit {
  TModbusTransaction& t;
  ~DeleteOnExit() { TModbusConnection::DeleteTransaction(t); }
};

std::atomic<int32_t> gLastTransactionId{0};

}  // namespace

TModbusConnection::TModbusConnection(TComponent* owner) : TComponent(owner), d(std::make_unique<Private>()) {
  d->Timeouts.SetOwnerLink(this);
}

TModbusConnection::~TModbusConnection() {
  const bool designing = IsDesigning();
  if (!designing) {
    // A destructor cannot raise; a failing close leaves nothing to undo here.
    try {
      Close();
    } catch (...) {
    }
    if (d->Worker) {
      d->Worker->Terminate();
      d->Worker->WaitFor();
    }
    d->Window.reset();  // completion messages still queued are dropped with it
    DiscardPendingTransactions();
    DiscardRxTransactions();
  }
  DeleteTransaction(d->RemoteSlot);
  d->RemoteSlot = {};
  d->Worker.reset();
}

void TModbusConnection::Loaded() {
  TComponent::Loaded();
  if (IsDesigning() || d->Worker) return;
  d->Window = AllocateHWnd([this](TMessage& m) { WindowMethod(m); });
  d->Worker = std::make_unique<TModbusThreadRead>(*this);
  d->Worker->Resume();
  // A link already opened in code stays open; Open does nothing more then.
  if (std::exchange(d->OpenAtLoaded, false)) Open();
}

bool TModbusConnection::Connected() const { return d->IsOpen(); }

void TModbusConnection::SetConnected(bool value) {
  if (IsLoading() || IsDesigning()) {
    // The stored value only says whether Loaded opens the link.
    d->OpenAtLoaded = value;
    return;
  }
  if (value)
    Open();
  else
    Close();
}

uint16_t TModbusConnection::QueueDepth() const { return d->QueueDepth; }
void TModbusConnection::SetQueueDepth(uint16_t value) { d->QueueDepth = value; }

bool TModbusConnection::FastReplyEnd() const { return d->FastReplyEnd; }
void TModbusConnection::SetFastReplyEnd(bool value) { d->FastReplyEnd = value; }

uint16_t TModbusConnection::MaxRetries() const { return d->MaxRetries; }
void TModbusConnection::SetMaxRetries(uint16_t value) {
  if (value != 0) d->MaxRetries = value;
}

uint16_t TModbusConnection::LatencyTimer() const { return d->LatencyTimer; }
void TModbusConnection::SetLatencyTimer(uint16_t value) {
  d->LatencyTimer = value;
  if (d->IsOpen()) Check(FT_SetLatencyTimer(d->Handle, static_cast<uint8_t>(value & 0xFF)));
}

uint16_t TModbusConnection::DeviceId() const { return d->DeviceId; }
void TModbusConnection::SetDeviceId(uint16_t value) { d->DeviceId = value; }

FtBaud_t TModbusConnection::BaudRate() const { return d->BaudRate; }
void TModbusConnection::SetBaudRate(int ordinal) {
  d->BaudRate = static_cast<FtBaud_t>(std::clamp(ordinal, static_cast<int>(br300), static_cast<int>(br921600)));
  // A Modbus RTU character is 11 bits whatever the parity and stop bits.
  d->FrameGapUs = Modbus::FrameGapUs(BaudRateValue(d->BaudRate));
  if (d->IsOpen()) {
    const uint32_t rate = std::clamp<uint32_t>(BaudRateValue(d->BaudRate), 300, 921600);
    Check(FT_SetBaudRate(d->Handle, rate));
  }
}

ParityBits_t TModbusConnection::Parity() const { return d->Parity; }
void TModbusConnection::SetParity(ParityBits_t value) { d->Parity = value; }
StopBits_t TModbusConnection::StopBits() const { return d->StopBits; }
void TModbusConnection::SetStopBits(StopBits_t value) { d->StopBits = value; }
DataBits_t TModbusConnection::DataBits() const { return d->DataBits; }
void TModbusConnection::SetDataBits(DataBits_t value) { d->DataBits = value; }

TTimeouts& TModbusConnection::Timeouts() { return d->Timeouts; }
const TTimeouts& TModbusConnection::Timeouts() const { return d->Timeouts; }

void TModbusConnection::SetTimeouts(const TTimeouts& value) {
  value.AssignTo(d->Timeouts);
  ApplyTimeouts();
}

void TModbusConnection::Open() {
  Raise(OnBeforeOpen, this);
  if (d->Handle) return;
  FT_HANDLE handle = nullptr;
  Check(FT_Open(static_cast<int32_t>(d->DeviceId), &handle));
  {
    std::lock_guard lock(d->AdapterMutex);
    d->Handle = handle;
  }
  SetLatencyTimer(d->LatencyTimer);
  SetBaudRate(d->BaudRate);
  SetDataParams();
  SetBuffersSize(256, 256);
  ApplyTimeouts();
  Raise(OnAfterOpen, this);
}

void TModbusConnection::Close() {
  Raise(OnBeforeClose, this);
  if (!d->IsOpen()) return;
  {
    // Waits for the worker's adapter call in progress, if any. A failing
    // close keeps the handle, and the link stays connected to it.
    std::lock_guard lock(d->AdapterMutex);
    Check(FT_Close(d->Handle));
    d->Handle = nullptr;
  }
  Raise(OnAfterClose, this);
}

void TModbusConnection::ApplyTimeouts() {
  d->WriteTimeout = static_cast<uint16_t>(d->Timeouts.WriteTotalConstant() & 0xFFFF);
  if (d->IsOpen()) Check(FT_SetTimeouts(d->Handle, d->ReadTimeout, d->WriteTimeout));
}

void TModbusConnection::SetDataParams() {
  if (!d->IsOpen()) return;
  const auto wordLength = static_cast<uint8_t>(5 + d->DataBits);
  Check(FT_SetDataCharacteristics(d->Handle, wordLength, static_cast<uint8_t>(d->StopBits),
                                  static_cast<uint8_t>(d->Parity)));
}

void TModbusConnection::SetBuffersSize(uint16_t inSize, uint16_t outSize) {
  if (d->IsOpen()) Check(FT_SetUSBParameters(d->Handle, inSize, outSize));
}

void TModbusConnection::SetReadTimeout(uint16_t ms) {
  d->ReadTimeout = ms;
  if (d->IsOpen()) Check(FT_SetTimeouts(d->Handle, d->ReadTimeout, d->WriteTimeout));
}

int32_t TModbusConnection::CountConnectedDevices() {
  uint32_t count = 0;
  Check(FT_CreateDeviceInfoList(&count));
  return static_cast<int32_t>(count);
}

int32_t TModbusConnection::EnqueueTransaction(TModbusTransaction transaction) {
  if (!d->IsOpen()) return lrClosed;
  if (!transaction.Request && transaction.RequestLength > 0) return lrNoRequestBytes;
  {
    std::lock_guard lock(d->PendingMutex);
    if (d->Pending.size() >= d->QueueDepth) return lrQueueFull;
    auto* copy = new uint8_t[transaction.RequestLength];
    if (transaction.RequestLength) std::memcpy(copy, transaction.Request, transaction.RequestLength);
    transaction.Request = copy;
    // Whatever the caller left here is not ours to release later.
    transaction.Reply = nullptr;
    transaction.ReplyLength = 0;
    d->Pending.push_back(transaction);
  }
  d->WorkEvent.Set();
  return lrOk;
}

int32_t TModbusConnection::PopPendingTransaction(TModbusTransaction* transaction) {
  if (!d->IsOpen()) return lrClosed;
  std::lock_guard lock(d->PendingMutex);
  if (d->Pending.empty()) return lrQueueEmpty;
  *transaction = d->Pending.front();
  d->Pending.pop_front();
  // Set under the queue's lock: a watcher never sees an empty queue and no
  // transaction in flight while one moves from one to the other.
  d->InFlight = true;
  return lrOk;
}

int32_t TModbusConnection::CountPendingTransactions(TModbusTransactionSink*) {
  std::lock_guard lock(d->PendingMutex);
  return static_cast<int32_t>(d->Pending.size());
}

bool TModbusConnection::TransactionInFlight() const { return d->InFlight.load(); }

void TModbusConnection::DiscardPendingTransactions() {
  std::lock_guard lock(d->PendingMutex);
  while (!d->Pending.empty()) {
    DeleteTransaction(d->Pending.front());
    d->Pending.pop_front();
  }
}

void TModbusConnection::DeleteTransaction(TModbusTransaction transaction) {
  delete[] transaction.Request;
  delete[] transaction.Reply;
}

void TModbusConnection::RegisterClient(TModbusTransactionSink* client) {
  if (client && std::find(d->Clients.begin(), d->Clients.end(), client) == d->Clients.end())
    d->Clients.push_back(client);
}

void TModbusConnection::UnregisterClient(TModbusTransactionSink* client) { std::erase(d->Clients, client); }

int32_t TModbusConnection::GetClientCount() const { return static_cast<int32_t>(d->Clients.size()); }

int32_t TModbusConnection::RemoteTransaction() {
  if (!d->IsOpen()) return lrClosed;
  std::lock_guard lock(d->PendingMutex);
  if (d->Pending.empty()) return lrQueueEmpty;
  // The slot owns what it holds: the transaction taken before is released.
  DeleteTransaction(d->RemoteSlot);
  d->RemoteSlot = d->Pending.front();
  d->Pending.pop_front();
  return lrOk;
}

const TModbusTransaction& TModbusConnection::RemoteSlot() const { return d->RemoteSlot; }

void TModbusConnection::ProcessRemoteTransaction(TModbusTransaction transaction) {
  // A handler may register or unregister clients: the count is read afresh.
  for (size_t i = 0; i < d->Clients.size(); ++i) d->Clients[i]->DoneTransaction(transaction);
}

int32_t TModbusConnection::EnqueueRxTransaction(TModbusTransaction* transaction) {
  std::lock_guard lock(d->CompletedMutex);
  auto* copy = new uint8_t[transaction->ReplyLength];
  if (transaction->ReplyLength && transaction->Reply) std::memcpy(copy, transaction->Reply, transaction->ReplyLength);
  transaction->Reply = copy;
  d->Completed.push_back(*transaction);
  return lrOk;
}

int32_t TModbusConnection::PopRxTransaction(TModbusTransaction* transaction) {
  std::lock_guard lock(d->CompletedMutex);
  if (d->Completed.empty()) return lrQueueEmpty;
  *transaction = d->Completed.front();
  d->Completed.pop_front();
  return lrOk;
}

void TModbusConnection::DiscardRxTransactions() {
  std::lock_guard lock(d->CompletedMutex);
  while (!d->Completed.empty()) {
    DeleteTransaction(d->Completed.front());
    d->Completed.pop_front();
  }
}

void TModbusConnection::WindowMethod(TMessage& message) {
  if (message.Msg == WM_COMPLETION) DoReadComplete();
}

void TModbusConnection::DoReadComplete() {
  TModbusTransaction record;
  if (PopRxTransaction(&record) != lrOk) return;
  DeleteOnExit release{record};
  if (OnFrameReceive) OnFrameReceive(this, record.Reply);
  ProcessRemoteTransaction(record);
}

void TModbusConnection::CheckReplyFrame(TModbusTransaction* transaction) {
  if (transaction) CheckFrame(*transaction);
}

int32_t TModbusConnection::GetNextUniqueID() {
  int32_t previous = gLastTransactionId.load();
  while (!gLastTransactionId.compare_exchange_weak(previous, NextTransactionId(previous))) {
  }
  return NextTransactionId(previous);
}
