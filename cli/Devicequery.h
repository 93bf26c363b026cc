#pragma once
// A link and a client of the command line's own, set up as the port search
// window sets up its own, for the commands that ask a device something
// without running the window's procedure (list, inspect).

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QEventLoop;

#include "Component.h"
#include "Ftd2xx.h"
#include "Modbustransaction.h"

class TModbusConnection;
class TModbusClientExt;

struct IdentificationAnswer {
  bool Placed = false;
  TTransactionStatus Status = tsNoReply;
  uint8_t ExceptionCode = 0;
  std::array<std::optional<QString>, 7> Texts;  // identification objects 0-6, as the window decodes them
};

struct RegisterAnswer {
  bool Placed = false;  // the client took the request
  TTransactionStatus Status = tsNoReply;
  uint8_t ExceptionCode = 0;
  uint16_t Attempts = 0;
  std::vector<uint16_t> Values;
};

class DeviceQuery {
 public:
  DeviceQuery();
  ~DeviceQuery();
  DeviceQuery(const DeviceQuery&) = delete;
  DeviceQuery& operator=(const DeviceQuery&) = delete;

  // FT_OK, or the adapter status the link raised while opening.
  FT_STATUS Open(int32_t adapterIndex);
  void Close();

  // Reads holding registers from the device's address and waits for the completion
  // (Qt's event loop runs meanwhile); `timeoutMs` is only a safety net on
  // top of the link's own retries.
  RegisterAnswer ReadHoldingRegisters(uint16_t start, uint16_t count, int timeoutMs = 30000);
  // Reads the identification objects (function 43/14) as the handshake does.
  IdentificationAnswer ReadIdentificationTexts(int timeoutMs = 30000);

  TModbusConnection* Link() const { return FLink; }

 private:
  TComponent FRoot{nullptr};
  TModbusConnection* FLink = nullptr;  // owned by FRoot
  TModbusClientExt* FClient = nullptr;
  QEventLoop* FLoop = nullptr;
  bool FWaiting = false;
  int32_t FPendingId = -1;
  // Waits for transaction `id` (or the safety net); false when none was placed.
  void Wait(int32_t id, int timeoutMs);
  RegisterAnswer FAnswer;
  IdentificationAnswer FIdentification;
};
