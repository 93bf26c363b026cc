#pragma once
// The Modbus client: builds requests, queues them on its link, checks and
// decodes the completed transactions and raises the event of their function.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Component.h"
#include "Modbusconnection.h"
#include "Modbusfile.h"
#include "Modbustransaction.h"

using TRegValues = std::array<uint16_t, 128>;
using TBitValues = std::array<bool, 2000>;  // named by the coil and input events only
enum TDiagnosticAction : uint16_t { daReturnQueryData = 0 };
using TDeviceId = uint8_t;
using TObjectId = uint8_t;

struct TObjectResponseInfo {
  uint8_t MeiType = 0;
  uint8_t ReadDevIdCode = 0;
  uint8_t ConformityLevel = 0;
  uint8_t MoreFollows = 0;
  uint8_t NextObjectId = 0;
  uint8_t NumberOfObjects = 0;
};

struct TDeviceIdObject {
  uint8_t ObjectId = 0;
  uint8_t Length = 0;
  char* Value = nullptr;  // Length bytes plus a terminating zero, owned by the client
};

using TDeviceIdObjectList = std::vector<TDeviceIdObject*>;

using TBitsEvent = std::function<void(TComponent* Sender, const TTransactionInfo& Info, uint16_t StartBit,
                                      uint16_t BitCount, const TBitValues& BitValues)>;
using TDiagnosticsEvent =
    std::function<void(TComponent* Sender, const TTransactionInfo& Info, TDiagnosticAction Action, uint16_t Result)>;
using TFileRecordEvent =
    std::function<void(TComponent* Sender, const TTransactionInfo& Info, TModbusFileRecordList* FileRecList)>;
using TRegistersEvent = std::function<void(TComponent* Sender, const TTransactionInfo& Info, uint16_t StartReg,
                                           uint16_t RegCount, const TRegValues& RegValues)>;
using TSingleCoilEvent =
    std::function<void(TComponent* Sender, const TTransactionInfo& Info, uint16_t BitAddr, bool BitValue)>;
using TMaskWriteEvent = std::function<void(TComponent* Sender, const TTransactionInfo& Info, uint16_t RegAddr,
                                           uint16_t AndMask, uint16_t OrMask)>;
using TSingleRegisterEvent =
    std::function<void(TComponent* Sender, const TTransactionInfo& Info, uint16_t RegAddr, uint16_t RegValue)>;
using TDeviceIdentificationEvent =
    std::function<void(TComponent* Sender, const TTransactionInfo& Info, const TDeviceIdObjectList& ObjectList,
                       TObjectResponseInfo& ResponseInfo)>;
using TTranslateExceptionEvent =
    std::function<void(TComponent* Sender, uint8_t ExceptionCode, const std::string& Description)>;

// What a request operation returns in place of a transaction id (as int32_t;
// every id is 0 or more). A request the link refuses returns the link's own
// result, hence the values shared with TLinkResult.
enum TRequestResult : int32_t {
  rqNoLink = -1,            // no link is set
  rqLinkClosed = lrClosed,  // -2: the link is not connected
  rqRefused = lrQueueFull,  // -3: the request does not fit a frame, or the link's queue is full
};

class TCustomModbusClient : public TComponent, public TModbusTransactionSink {
 public:
  explicit TCustomModbusClient(TComponent* owner);
  ~TCustomModbusClient() override;

  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

  TModbusConnection* LinkedConnection() const { return FLinkedConnection; }
  void SetLinkedConnection(TModbusConnection* link);  // does not register
  uint8_t ServerAddress() const { return FServerAddress; }
  void SetServerAddress(uint8_t value) { FServerAddress = value; }

  // Request operations: the transaction id, or rqNoLink, rqLinkClosed or
  // rqRefused (request too long or the link's queue full).
  int32_t ReadHoldingRegisters(uint16_t StartReg, uint16_t RegCount, void* UserData);
  int32_t WriteSingleRegister(uint16_t RegAddr, uint16_t RegValue, void* UserData);
  int32_t WriteMultipleRegisters(uint16_t StartReg, const uint16_t* Values, uint16_t RegCount, void* UserData);
  int32_t ReadFileRecord(const TModbusFileRecordList& FileRecList, void* UserData);
  int32_t WriteFileRecord(const TModbusFileRecordList& FileRecList, void* UserData);
  int32_t ReadDeviceIdentification(TDeviceId ReadDevId, TObjectId ObjectId, void* UserData);

  // The link offers every completed transaction here.
  void DoneTransaction(TModbusTransaction transaction) override;
  void DecodeReply(TModbusTransaction transaction);
  // The transaction whose completion this client is dispatching (its events
  // run inside DoneTransaction), or null outside one: a handler that reports
  // a failure can say which request it was. Valid only during the event.
  const TModbusTransaction* TransactionInDispatch() const { return FInDispatch; }

  static int32_t GetNextUniqueID();
  static std::string ExceptionCodeToStr(uint8_t code);
  static void ByteTab2WordTab(uint16_t* dest, const uint8_t* source, uint8_t count);

  TBitsEvent OnCoilsRead;
  TDiagnosticsEvent OnDiagnostics;
  TBitsEvent OnDiscreteInputsRead;
  TFileRecordEvent OnFileRecordRead;
  TFileRecordEvent OnFileRecordWrite;
  TRegistersEvent OnHoldingRegistersRead;
  TRegistersEvent OnInputRegistersRead;
  TBitsEvent OnMultipleCoilsWrite;
  TRegistersEvent OnMultipleRegistersWrite;
  TSingleCoilEvent OnSingleCoilWrite;
  TMaskWriteEvent OnSingleRegisterMaskWrite;
  TSingleRegisterEvent OnSingleRegisterWrite;
  TDeviceIdentificationEvent OnReadDeviceIdentification;
  TTranslateExceptionEvent OnTranslateExceptionCode;

 protected:
  // 0 when a request may be built, otherwise rqNoLink or rqLinkClosed.
  int32_t CheckLink() const;
  // Appends the CRC to the `length` bytes in `frame`, fills the outgoing
  // transaction and hands it to the link.
  int32_t Submit(uint8_t* frame, int length, void* UserData);

 private:
  // Reply decoders, one per function code; each reads only inside the
  // reply's and the request's lengths.
  void DecodeHoldingRegisters(const TModbusTransaction& t);
  void DecodeMultipleRegistersWrite(const TModbusTransaction& t);
  void DecodeFileRecordRead(const TModbusTransaction& t);
  void DecodeFileRecordWrite(const TModbusTransaction& t);
  void DecodeDeviceIdentification(const TModbusTransaction& t);

  TModbusConnection* FLinkedConnection = nullptr;
  // The link this client registered with in Loaded; it may differ from
  // LinkedConnection when that was reassigned later.
  TModbusConnection* FRegisteredWith = nullptr;
  uint8_t FServerAddress = 1;
  TModbusTransaction FOutgoing{};
  const TModbusTransaction* FInDispatch = nullptr;
};

class TModbusClient : public TCustomModbusClient {
 public:
  using TCustomModbusClient::TCustomModbusClient;
};
