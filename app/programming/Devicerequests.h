#pragma once
// The requests of one client, each bound to the completion that handles its
// answer: the answer goes back to the code that asked for it, as a reply
// object would, and finishes once; nothing routes it by the registers it
// names. The client raises its events on the window thread, where the link
// hands it every completed transaction, so the completions run there too.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "Modbusclientext.h"

class TDeviceRequests {
 public:
  // `values` holds the registers read (zeros past a short answer), or those
  // written; `count` is the number the request named.
  using TRegistersDone = std::function<void(const TTransactionInfo& info, const TRegValues& values, int count)>;
  using TIdentificationDone = std::function<void(const TTransactionInfo& info, const TDeviceIdObjectList& objects)>;
  using TTransferDone = std::function<void(const TTransactionInfo& info)>;
  // Runs a completion inside the front end's error boundary.
  using TGuard = std::function<void(const std::function<void()>& completion)>;

  // Takes the client's register, identification and file-transfer events.
  TDeviceRequests(TModbusClientExt* client, TGuard guard);
  // Gives the events back: no completion comes after this.
  ~TDeviceRequests();
  TDeviceRequests(const TDeviceRequests&) = delete;
  TDeviceRequests& operator=(const TDeviceRequests&) = delete;

  // Each returns what the client's request returns: the transaction id, or
  // a negative result, in which case no completion will come.
  int32_t ReadRegisters(uint16_t start, uint16_t count, TRegistersDone done);
  int32_t WriteRegisters(uint16_t start, const uint16_t* values, uint16_t count, TRegistersDone done);
  int32_t ReadIdentification(TIdentificationDone done);
  // The whole buffer as file 0 from record 0, in chunks; one completion for all.
  int32_t SendFile(const uint8_t* data, int32_t size, TTransferDone done);

 private:
  // Takes the completion bound to `id` out of `pending`: it finishes once.
  template <typename Done>
  static Done Take(std::unordered_map<int32_t, Done>& pending, int32_t id);

  TModbusClientExt* FClient;
  TGuard FGuard;
  std::unordered_map<int32_t, TRegistersDone> FReads;
  std::unordered_map<int32_t, TRegistersDone> FWrites;
  std::unordered_map<int32_t, TIdentificationDone> FIdentifications;
  std::unordered_map<int32_t, TTransferDone> FTransfers;
};
