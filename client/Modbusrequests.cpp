// The request operations: one call builds one complete RTU frame and queues it.
#include "Modbusclient.h"
#include "Modbuscrc.h"
#include "Modbusprotocol.h"

namespace {

using namespace Modbus;

constexpr int kMaxFrame = static_cast<int>(kMaxFrameLength);

// Appends a 16-bit field at `at`.
void PutBe16(uint8_t* frame, int& at, uint16_t value) {
  Modbus::PutBe16(frame + at, value);
  at += 2;
}

}  // namespace

int32_t TCustomModbusClient::CheckLink() const {
  if (!FLinkedConnection) return rqNoLink;
  if (!FLinkedConnection->Connected()) return rqLinkClosed;
  return 0;
}

int32_t TCustomModbusClient::Submit(uint8_t* frame, int length, void* UserData) {
  length = AppendCrc16(frame, static_cast<uint8_t>(length));
  // The outgoing record starts zeroed: the link expects no reply, no
  // attempts and tsNoReply in what it is given.
  FOutgoing = TModbusTransaction{};
  FOutgoing.Request = frame;
  FOutgoing.RequestLength = static_cast<uint8_t>(length);
  FOutgoing.Client = this;
  FOutgoing.Info.TransactionId = TModbusConnection::GetNextUniqueID();
  FOutgoing.Info.ServerAddress = FServerAddress;
  FOutgoing.Info.UserData = UserData;
  const int32_t result = FLinkedConnection->EnqueueTransaction(FOutgoing);
  // The link has its own copy of the bytes now; the frame is a temporary.
  FOutgoing.Request = nullptr;
  return result < 0 ? result : FOutgoing.Info.TransactionId;
}

int32_t TCustomModbusClient::ReadHoldingRegisters(uint16_t StartReg, uint16_t RegCount, void* UserData) {
  if (const int32_t refused = CheckLink()) return refused;
  uint8_t frame[kMaxFrame];
  int at = 0;
  frame[at++] = FServerAddress;
  frame[at++] = fcReadHoldingRegisters;
  PutBe16(frame, at, StartReg);
  PutBe16(frame, at, RegCount);
  return Submit(frame, at, UserData);
}

int32_t TCustomModbusClient::WriteSingleRegister(uint16_t RegAddr, uint16_t RegValue, void* UserData) {
  if (const int32_t refused = CheckLink()) return refused;
  uint8_t frame[kMaxFrame];
  int at = 0;
  frame[at++] = FServerAddress;
  frame[at++] = fcWriteSingleRegister;
  PutBe16(frame, at, RegAddr);
  PutBe16(frame, at, RegValue);
  return Submit(frame, at, UserData);
}

int32_t TCustomModbusClient::WriteMultipleRegisters(uint16_t StartReg, const uint16_t* Values, uint16_t RegCount,
                                                    void* UserData) {
  if (const int32_t refused = CheckLink()) return refused;
  if (2 * RegCount + 9 > kMaxFrame) return rqRefused;  // more than 123 registers
  if (RegCount > 0 && Values == nullptr) return rqRefused;
  uint8_t frame[kMaxFrame];
  int at = 0;
  frame[at++] = FServerAddress;
  frame[at++] = fcWriteMultipleRegisters;
  PutBe16(frame, at, StartReg);
  PutBe16(frame, at, RegCount);
  frame[at++] = static_cast<uint8_t>(2 * RegCount);
  for (uint16_t i = 0; i < RegCount; ++i) PutBe16(frame, at, Values[i]);
  return Submit(frame, at, UserData);
}

// The byte count of the file record functions is one less per record than the
// published Modbus layout (6 instead of 7 per sub-request, plus the data for
// function 21). The bootloader checks its frames against this count, so it is
// kept as the device expects it.

int32_t TCustomModbusClient::ReadFileRecord(const TModbusFileRecordList& FileRecList, void* UserData) {
  if (const int32_t refused = CheckLink()) return refused;
  const int32_t records = FileRecList.Count();
  if (7 * records + 5 > kMaxFrame) return rqRefused;  // more than 35 records
  uint8_t frame[kMaxFrame];
  int at = 0;
  frame[at++] = FServerAddress;
  frame[at++] = fcReadFileRecord;
  frame[at++] = static_cast<uint8_t>(6 * records);
  for (int32_t i = 0; i < records; ++i) {
    const TModbusFileRecord* record = FileRecList.Record(i);
    frame[at++] = kFileReferenceType;
    PutBe16(frame, at, record->FileNo);
    PutBe16(frame, at, record->GetRecordNo());
    PutBe16(frame, at, static_cast<uint16_t>(record->GetLength()));
  }
  return Submit(frame, at, UserData);
}

int32_t TCustomModbusClient::WriteFileRecord(const TModbusFileRecordList& FileRecList, void* UserData) {
  if (const int32_t refused = CheckLink()) return refused;
  const int32_t records = FileRecList.Count();
  if (7 * records + 5 > kMaxFrame) return rqRefused;
  uint8_t frame[kMaxFrame];
  int at = 0;
  frame[at++] = FServerAddress;
  frame[at++] = fcWriteFileRecord;
  const int byteCountAt = at++;
  int byteCount = 0;
  for (int32_t i = 0; i < records; ++i) {
    const TModbusFileRecord* record = FileRecList.Record(i);
    const int32_t length = record->GetLength();
    // A length outside what the record can hold would send registers it
    // does not have.
    if (length < 0 || length > kMaxRecordRegisters) return rqRefused;
    if (2 * length + at + 11 > kMaxFrame) return rqRefused;  // one record carries at most 121 registers
    frame[at++] = kFileReferenceType;
    PutBe16(frame, at, record->FileNo);
    PutBe16(frame, at, record->GetRecordNo());
    PutBe16(frame, at, static_cast<uint16_t>(length));
    // The refusal above already keeps the registers and the CRC inside the
    // frame; the bound is repeated here so the compiler can see it too.
    for (int32_t r = 0; r < length && at <= kMaxFrame - 4; ++r) PutBe16(frame, at, record->Data()[r]);
    byteCount += 6 + 2 * length;
  }
  frame[byteCountAt] = static_cast<uint8_t>(byteCount);
  return Submit(frame, at, UserData);
}

int32_t TCustomModbusClient::ReadDeviceIdentification(TDeviceId ReadDevId, TObjectId ObjectId, void* UserData) {
  if (const int32_t refused = CheckLink()) return refused;
  uint8_t frame[kMaxFrame];
  int at = 0;
  frame[at++] = FServerAddress;
  frame[at++] = fcEncapsulatedInterface;
  frame[at++] = kMeiReadDeviceIdentification;
  frame[at++] = ReadDevId;
  frame[at++] = ObjectId;
  return Submit(frame, at, UserData);
}
