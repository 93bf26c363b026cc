#include "Modbusclientext.h"

#include <new>

TCustomModbusClientExt::TCustomModbusClientExt(TComponent* owner) : TCustomModbusClient(owner) {}

TCustomModbusClientExt::~TCustomModbusClientExt() {
  // A transfer still under way when the client goes owns its buffer here.
  delete[] FBuffer;
}

void TCustomModbusClientExt::Loaded() {
  TCustomModbusClient::Loaded();
  RegisterClient();
}

void TCustomModbusClientExt::Notification(TComponent* component, TOperation operation) {
  TCustomModbusClient::Notification(component, operation);
}

void TCustomModbusClientExt::RegisterClient() {
  OnFileRecordWrite = [this](TComponent* sender, const TTransactionInfo& info, TModbusFileRecordList* list) {
    FileRecordWrite(sender, info, list);
  };
  OnFileRecordRead = [this](TComponent* sender, const TTransactionInfo& info, TModbusFileRecordList* list) {
    FileRecordRead(sender, info, list);
  };
}

namespace {

// Starts a transfer's state; false when the buffer cannot be had.
uint8_t* AllocateBuffer(int32_t size) {
  if (size < 0) return nullptr;
  return new (std::nothrow) uint8_t[static_cast<size_t>(size)];
}

}  // namespace

int32_t TCustomModbusClientExt::SendFile(int32_t FileNo, int32_t RecordNo, const uint8_t* Source, int32_t Size,
                                         void* UserData) {
  if (FBusy) return trBusy;
  if (Size > 0 && Source == nullptr) return trRefused;
  FBusy = true;
  FBuffer = AllocateBuffer(Size);
  if (!FBuffer) {
    FBusy = false;
    return trRefused;
  }
  // A private copy: the caller's bytes are not used after this call.
  for (int32_t i = 0; i < Size; ++i) FBuffer[i] = Source[i];
  FCursor = 0;
  FTotalSize = FRemaining = Size;
  FRegIndex = RecordNo;
  FFileNo = FileNo;
  FUserData = UserData;
  FFirstTransactionId = SendFileData();
  return FFirstTransactionId;
}

int32_t TCustomModbusClientExt::ReadFile(int32_t FileNo, int32_t RecordNo, uint8_t* /*Destination*/, int32_t Size,
                                         void* UserData) {
  // The bytes read arrive in the done event's buffer, not in Destination.
  if (FBusy) return trBusy;
  FBusy = true;
  FBuffer = AllocateBuffer(Size);
  if (!FBuffer) {
    FBusy = false;
    return trRefused;
  }
  // Zeroed so that a byte the device never sent cannot leak old memory.
  for (int32_t i = 0; i < Size; ++i) FBuffer[i] = 0;
  FCursor = 0;
  FTotalSize = FRemaining = Size;
  FRegIndex = RecordNo;
  FFileNo = FileNo;
  FUserData = UserData;
  FFirstTransactionId = ReadFileData();
  return FFirstTransactionId;
}

namespace {

// Registers of the next chunk; takes the bytes off `remaining`. A remainder
// of exactly 242 bytes is still one last chunk of 121 registers.
int32_t TakeChunk(int32_t& remaining) {
  if (remaining > kChunkBytes) {
    remaining -= kChunkBytes;
    return kChunkRegisters;
  }
  const int32_t registers = (remaining + 1) / 2;
  remaining = 0;
  return registers;
}

}  // namespace

int32_t TCustomModbusClientExt::SendFileData() {
  const int32_t registers = TakeChunk(FRemaining);
  uint16_t words[kMaxRecordRegisters] = {};
  // Register k of the file holds byte 2k in its low half and byte 2k+1 in its
  // high half; an odd last byte is padded with 0 and nothing past the buffer
  // is read.
  for (int32_t k = 0; k < registers; ++k) {
    const int32_t low = FCursor + 2 * k;
    const int32_t high = low + 1;
    const uint16_t lowByte = low < FTotalSize ? FBuffer[low] : 0;
    const uint16_t highByte = high < FTotalSize ? FBuffer[high] : 0;
    words[k] = static_cast<uint16_t>(lowByte | highByte << 8);
  }
  TModbusFileRecordList list;
  list.Add(static_cast<uint16_t>(FFileNo), static_cast<uint16_t>(FRegIndex), words, registers);
  const int32_t result = WriteFileRecord(list, FUserData);
  if (result < 0) {
    DeleteWriteTransaction();
    return result;
  }
  FChunkRegisters = registers;
  FChunkTransactionId = result;
  return result;
}

int32_t TCustomModbusClientExt::ReadFileData() {
  const int32_t registers = TakeChunk(FRemaining);
  TModbusFileRecordList list;
  list.Add(static_cast<uint16_t>(FFileNo), static_cast<uint16_t>(FRegIndex), nullptr, 0)->SetLength(registers);
  const int32_t result = ReadFileRecord(list, FUserData);
  if (result < 0) {
    DeleteReadTransaction();
    return result;
  }
  FChunkRegisters = registers;
  FChunkTransactionId = result;
  return result;
}

namespace {

TTransactionInfo AsBadFrame(const TTransactionInfo& info) {
  TTransactionInfo failed = info;
  failed.Status = tsBadFrame;
  return failed;
}

}  // namespace

void TCustomModbusClientExt::FileRecordWrite(TComponent*, const TTransactionInfo& Info,
                                             TModbusFileRecordList* FileRecList) {
  // Only the chunk in flight drives the transfer; a file-record write issued
  // directly on this client is not one of its chunks.
  if (!FBusy || Info.TransactionId != FChunkTransactionId) return;
  if (Info.Status != tsOk) {
    WriteFileDone(Info);
    return;
  }
  // An echo that cannot be decoded, or one that reports another register
  // count than was sent, leaves no safe way to advance through the buffer.
  if (!FileRecList || FileRecList->Count() == 0 || FileRecList->Record(0)->GetLength() != FChunkRegisters) {
    WriteFileDone(AsBadFrame(Info));
    return;
  }
  if (FRemaining == 0) {
    WriteFileDone(Info);
    return;
  }
  FRegIndex += FChunkRegisters;
  FCursor += 2 * FChunkRegisters;
  SendFileData();  // a refused chunk ends the transfer without a done event
}

void TCustomModbusClientExt::FileRecordRead(TComponent*, const TTransactionInfo& Info,
                                            TModbusFileRecordList* FileRecList) {
  if (!FBusy || Info.TransactionId != FChunkTransactionId) return;
  if (Info.Status != tsOk) {
    ReadFileDone(Info);
    return;
  }
  // Fewer registers than asked would leave part of the buffer unfilled while
  // the transfer reported success.
  if (!FileRecList || FileRecList->Count() == 0 || FileRecList->Record(0)->GetLength() < FChunkRegisters) {
    ReadFileDone(AsBadFrame(Info));
    return;
  }
  const TModbusFileRecord* record = FileRecList->Record(0);
  // At most the registers asked for, and never a byte past the buffer: an odd
  // size leaves the high half of the last register unstored.
  for (int32_t k = 0; k < FChunkRegisters; ++k) {
    const uint16_t value = record->Data()[k];
    const int32_t low = FCursor + 2 * k;
    if (low < FTotalSize) FBuffer[low] = static_cast<uint8_t>(value & 0xFF);
    if (low + 1 < FTotalSize) FBuffer[low + 1] = static_cast<uint8_t>(value >> 8);
  }
  if (FRemaining == 0) {
    ReadFileDone(Info);
    return;
  }
  FRegIndex += FChunkRegisters;
  FCursor += 2 * FChunkRegisters;
  ReadFileData();
}

void TCustomModbusClientExt::WriteFileDone(const TTransactionInfo& Info) { FinishTransfer(OnFileWriteDone, Info); }

void TCustomModbusClientExt::ReadFileDone(const TTransactionInfo& Info) { FinishTransfer(OnFileReadDone, Info); }

void TCustomModbusClientExt::FinishTransfer(const TFileDoneEvent& event, const TTransactionInfo& Info) {
  // Everything the handler receives is taken first: once Busy is clear it may
  // start the next transfer, which reuses these fields.
  uint8_t* buffer = FBuffer;
  const int32_t size = FTotalSize, firstId = FFirstTransactionId, fileNo = FFileNo, regIndex = FRegIndex;
  const TTransactionInfo info = Info;
  FBuffer = nullptr;
  FBusy = false;
  FChunkTransactionId = -1;
  if (!event) {
    delete[] buffer;  // nobody takes ownership
    return;
  }
  const TFileDoneEvent handler = event;  // the handler may rebind its own event
  handler(this, info, firstId, buffer, size, fileNo, regIndex);
}

void TCustomModbusClientExt::DeleteWriteTransaction() {
  delete[] FBuffer;
  FBuffer = nullptr;
  FBusy = false;
  FChunkTransactionId = -1;
}

void TCustomModbusClientExt::DeleteReadTransaction() { DeleteWriteTransaction(); }
