#pragma once
// The main window's connection to the device: its link and the two clients
// on it (the device client for identification, control and page traffic,
// the poll client for the poll after each page command), every request with
// the completion that handles its answer (Devicerequests.h), the board the
// connection is for, and what the board has said of itself: identification,
// bootloader status and version, and the memory descriptors of its two
// sections. A read stores the block it read before its completion goes on;
// one that fails goes to the one handler of a device lost the form gives.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Deviceregisters.h"
#include "Devicerequests.h"
#include "Modbusclientext.h"
#include "Modbusconnection.h"

class TMemSection;

constexpr int kSectionSlots = 16;

class TDeviceConnection {
 public:
  using TBoardWords = std::array<uint16_t, DeviceRegisters::IdentificationLength>;
  using TReadFailed = std::function<void(const TTransactionInfo& info, const TCustomModbusClient* client)>;

  // The link and its clients are components of `owner`, and go with it.
  TDeviceConnection(TComponent* owner, const TDeviceRequests::TGuard& guard, TReadFailed readFailed);
  ~TDeviceConnection();
  TDeviceConnection(const TDeviceConnection&) = delete;
  TDeviceConnection& operator=(const TDeviceConnection&) = delete;

  TModbusConnection* Link() const { return FLink; }
  TModbusClientExt* DeviceClient() const { return FDeviceClient; }
  TModbusClientExt* PollClient() const { return FPollClient; }
  TDeviceRequests& DeviceRequests() { return *FDeviceRequests; }
  TDeviceRequests& PollRequests() { return *FPollRequests; }

  // Reads through the device client; `answered` gets the registers of one
  // that succeeded.
  int32_t Read(uint16_t start, uint16_t count, std::function<void(const TRegValues&)> answered);
  void ReadBootStatus();
  // The identification block into DeviceInfo, then `then`.
  int32_t ReadIdentificationBlock(std::function<void()> then);
  void ReadDescriptor(TMemSection* section);
  // The bootloader version, then `then`.
  void ReadBootloaderVersion(std::function<void()> then);
  // The identification objects 0-6; `then` gets the transaction and the
  // objects whose texts it stored.
  void ReadIdentificationObjects(std::function<void(const TTransactionInfo&, const std::vector<int>& stored)> then);

  // The board the connection is for: the identification the port search
  // found it by, or (a connection made otherwise) the one accepted.
  const std::optional<TBoardWords>& BoardIdentity() const { return FBoardIdentity; }
  void SetBoardIdentity(const std::optional<TBoardWords>& identity) { FBoardIdentity = identity; }
  void AdoptBoardIfUnknown() {
    if (!FBoardIdentity) FBoardIdentity = FDeviceInfo;
  }
  const TBoardWords& DeviceInfo() const { return FDeviceInfo; }
  const std::array<uint16_t, DeviceRegisters::BootStatusLength>& BootStatus() const { return FBootStatus; }
  bool InBootloader() const { return FBootStatus[DeviceRegisters::BootFlagWord] == 1; }
  uint16_t BootloaderVersion() const { return FBootloaderVersion; }
  // The texts of the identification objects 0-6 last read.
  QString IdentificationText(int objectId) const;

  TMemSection* FlashSection() const { return FFlashSection.get(); }
  TMemSection* EepromSection() const { return FEepromSection.get(); }
  // Slot 0 flash, 1 EEPROM; the others stay empty.
  TMemSection* Section(int slot) const;
  const std::array<TMemSection*, kSectionSlots>& Sections() const { return FSections; }

  // What the tool saw of a failed request of `client` (the one whose
  // completion runs): the port, the request, the attempts and the answer.
  QString FailureDetails(const TTransactionInfo& Info, const TCustomModbusClient* client) const;
  // The same for a request the client refused before it went out (`result`
  // is the request operation's negative result).
  QString RefusedRequestDetails(const QString& request, int32_t result) const;
  // The adapter the link is bound to, as the messages name it.
  QString Adapter() const;

 private:
  static void StoreDescriptorWord(TMemSection* section, int offset, uint16_t value);

  TModbusConnection* FLink = nullptr;  // components of the owner
  TModbusClientExt* FDeviceClient = nullptr;
  TModbusClientExt* FPollClient = nullptr;
  std::unique_ptr<TDeviceRequests> FDeviceRequests;
  std::unique_ptr<TDeviceRequests> FPollRequests;
  TReadFailed FReadFailed;

  TBoardWords FDeviceInfo{};
  std::optional<TBoardWords> FBoardIdentity;
  std::array<uint16_t, DeviceRegisters::BootStatusLength> FBootStatus{};
  uint16_t FBootloaderVersion = 0;
  std::array<QString, 7> FIdentificationTexts;
  std::unique_ptr<TMemSection> FFlashSection;
  std::unique_ptr<TMemSection> FEepromSection;
  std::array<TMemSection*, kSectionSlots> FSections{};
};
