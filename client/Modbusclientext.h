#pragma once
// Chunked file transfer: a whole byte buffer written to or read from a Modbus
// file as a sequence of single-record file-record requests of at most 121
// registers, with one done event for the whole transfer.

#include <cstdint>
#include <functional>

#include "Modbusclient.h"

// Ownership of Buffer passes to the handler, which releases it with
// delete[] (or ReleaseFileBuffer).
using TFileDoneEvent = std::function<void(TComponent* Sender, const TTransactionInfo& Info, int32_t TransactionId,
                                          uint8_t* Buffer, int32_t Size, int32_t FileNo, int32_t RegIndex)>;

inline void ReleaseFileBuffer(uint8_t* buffer) { delete[] buffer; }

constexpr int kChunkRegisters = 121;
constexpr int kChunkBytes = 2 * kChunkRegisters;  // 242

// What SendFile and ReadFile return in place of the first chunk's id (as
// int32_t); a chunk the client or the link refuses passes its TRequestResult
// on, hence the same values.
enum TTransferResult : int32_t {
  trBusy = rqNoLink,            // -1: a transfer is under way (or, from the chunk, no link)
  trLinkClosed = rqLinkClosed,  // -2: the link is not connected
  trRefused = rqRefused,        // -3: no memory, a negative size or no source bytes, or the link's queue full
};

class TCustomModbusClientExt : public TCustomModbusClient {
 public:
  explicit TCustomModbusClientExt(TComponent* owner);
  ~TCustomModbusClientExt() override;

  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

  // First chunk's transaction id, or a TTransferResult.
  int32_t SendFile(int32_t FileNo, int32_t RecordNo, const uint8_t* Source, int32_t Size, void* UserData);
  int32_t ReadFile(int32_t FileNo, int32_t RecordNo, uint8_t* Destination, int32_t Size, void* UserData);

  bool Busy() const { return FBusy; }

  TFileDoneEvent OnFileWriteDone;
  TFileDoneEvent OnFileReadDone;

 protected:
  int32_t SendFileData();
  int32_t ReadFileData();
  void FileRecordWrite(TComponent* Sender, const TTransactionInfo& Info, TModbusFileRecordList* FileRecList);
  void FileRecordRead(TComponent* Sender, const TTransactionInfo& Info, TModbusFileRecordList* FileRecList);
  void WriteFileDone(const TTransactionInfo& Info);
  void ReadFileDone(const TTransactionInfo& Info);
  // Ends the transfer and hands its buffer to `event`'s handler (or releases it).
  void FinishTransfer(const TFileDoneEvent& event, const TTransactionInfo& Info);
  void DeleteWriteTransaction();
  void DeleteReadTransaction();
  // Binds the base class's file-record events to the transfer engine.
  void RegisterClient();

 private:
  bool FBusy = false;
  int32_t FRegIndex = 0;
  int32_t FFileNo = 0;
  int32_t FRemaining = 0;
  int32_t FTotalSize = 0;
  uint8_t* FBuffer = nullptr;
  int32_t FCursor = 0;
  void* FUserData = nullptr;
  int32_t FFirstTransactionId = 0;
  int32_t FChunkRegisters = 0;       // registers asked for by the chunk in flight
  int32_t FChunkTransactionId = -1;  // id of the chunk in flight
};

class TModbusClientExt : public TCustomModbusClientExt {
 public:
  using TCustomModbusClientExt::TCustomModbusClientExt;

 private:
  // The transfer engine owns these two; they are not for the application.
  using TCustomModbusClientExt::OnFileRecordRead;
  using TCustomModbusClientExt::OnFileRecordWrite;
};
