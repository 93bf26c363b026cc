#include "Devicerequests.h"

#include <utility>

template <typename Done>
Done TDeviceRequests::Take(std::unordered_map<int32_t, Done>& pending, int32_t id) {
  const auto found = pending.find(id);
  if (found == pending.end()) return {};
  Done done = std::move(found->second);
  pending.erase(found);
  return done;
}

TDeviceRequests::TDeviceRequests(TModbusClientExt* client, TGuard guard) : FClient(client), FGuard(std::move(guard)) {
  FClient->OnHoldingRegistersRead = [this](TComponent*, const TTransactionInfo& info, uint16_t, uint16_t count,
                                           const TRegValues& values) {
    if (const TRegistersDone done = Take(FReads, info.TransactionId)) FGuard([&] { done(info, values, count); });
  };
  FClient->OnMultipleRegistersWrite = [this](TComponent*, const TTransactionInfo& info, uint16_t, uint16_t count,
                                             const TRegValues& values) {
    if (const TRegistersDone done = Take(FWrites, info.TransactionId)) FGuard([&] { done(info, values, count); });
  };
  FClient->OnReadDeviceIdentification = [this](TComponent*, const TTransactionInfo& info,
                                               const TDeviceIdObjectList& objects, TObjectResponseInfo&) {
    if (const TIdentificationDone done = Take(FIdentifications, info.TransactionId))
      FGuard([&] { done(info, objects); });
  };
  FClient->OnFileWriteDone = [this](TComponent*, const TTransactionInfo& info, int32_t transferId, uint8_t* buffer,
                                    int32_t, int32_t, int32_t) {
    // The buffer is ours from here on, whatever the completion does.
    const std::unique_ptr<uint8_t[]> owned(buffer);
    if (const TTransferDone done = Take(FTransfers, transferId)) FGuard([&] { done(info); });
  };
}

TDeviceRequests::~TDeviceRequests() {
  FClient->OnHoldingRegistersRead = nullptr;
  FClient->OnMultipleRegistersWrite = nullptr;
  FClient->OnReadDeviceIdentification = nullptr;
  FClient->OnFileWriteDone = nullptr;
}

int32_t TDeviceRequests::ReadRegisters(uint16_t start, uint16_t count, TRegistersDone done) {
  const int32_t id = FClient->ReadHoldingRegisters(start, count, nullptr);
  if (id >= 0) FReads[id] = std::move(done);
  return id;
}

int32_t TDeviceRequests::WriteRegisters(uint16_t start, const uint16_t* values, uint16_t count, TRegistersDone done) {
  const int32_t id = FClient->WriteMultipleRegisters(start, values, count, nullptr);
  if (id >= 0) FWrites[id] = std::move(done);
  return id;
}

int32_t TDeviceRequests::ReadIdentification(TIdentificationDone done) {
  // The basic objects (read code 2), from object 0.
  const int32_t id = FClient->ReadDeviceIdentification(2, 0, nullptr);
  if (id >= 0) FIdentifications[id] = std::move(done);
  return id;
}

int32_t TDeviceRequests::SendFile(const uint8_t* data, int32_t size, TTransferDone done) {
  const int32_t id = FClient->SendFile(0, 0, data, size, nullptr);
  if (id >= 0) FTransfers[id] = std::move(done);
  return id;
}
