#include "Deviceconnection.h"

#include <QCoreApplication>
#include <algorithm>

#include "Devicelink.h"
#include "Devicetext.h"
#include "Memsection.h"
#include "Messagedetails.h"

namespace R = DeviceRegisters;

TDeviceConnection::TDeviceConnection(TComponent* owner, const TDeviceRequests::TGuard& guard, TReadFailed readFailed)
    : FReadFailed(std::move(readFailed)) {
  FLink = NewDeviceLink(owner, "ModbusConnection1", 10);
  FDeviceClient = NewDeviceClient(owner, "DeviceClient", FLink);
  FDeviceRequests = std::make_unique<TDeviceRequests>(FDeviceClient, guard);
  FPollClient = NewDeviceClient(owner, "PollClient", FLink);
  FPollRequests = std::make_unique<TDeviceRequests>(FPollClient, guard);
  FFlashSection = std::make_unique<TMemSection>();
  FFlashSection->SectionNumber = 0;
  FEepromSection = std::make_unique<TMemSection>();
  FEepromSection->SectionNumber = 1;
  FSections[0] = FFlashSection.get();
  FSections[1] = FEepromSection.get();
}

// The clients outlive this object (they go with the owner's components): the
// requests give their events back first, so no completion reaches it after.
TDeviceConnection::~TDeviceConnection() = default;

TMemSection* TDeviceConnection::Section(int slot) const {
  if (slot < 0 || slot >= kSectionSlots) return nullptr;
  return FSections[static_cast<size_t>(slot)];
}

QString TDeviceConnection::IdentificationText(int objectId) const {
  if (objectId < 0 || objectId >= static_cast<int>(FIdentificationTexts.size())) return {};
  return FIdentificationTexts[static_cast<size_t>(objectId)];
}

int32_t TDeviceConnection::Read(uint16_t start, uint16_t count, std::function<void(const TRegValues&)> answered) {
  return FDeviceRequests->ReadRegisters(
      start, count, [this, answered = std::move(answered)](const TTransactionInfo& Info, const TRegValues& values, int) {
        if (Info.Status != tsOk) {
          if (FReadFailed) FReadFailed(Info, FDeviceClient);
          return;
        }
        answered(values);
      });
}

void TDeviceConnection::ReadBootStatus() {
  Read(R::BootStatusBlock, R::BootStatusLength,
       [this](const TRegValues& v) { std::copy_n(v.begin(), FBootStatus.size(), FBootStatus.begin()); });
}

int32_t TDeviceConnection::ReadIdentificationBlock(std::function<void()> then) {
  return Read(R::IdentificationBlock, R::IdentificationLength, [this, then = std::move(then)](const TRegValues& v) {
    std::copy_n(v.begin(), FDeviceInfo.size(), FDeviceInfo.begin());
    then();
  });
}

void TDeviceConnection::StoreDescriptorWord(TMemSection* section, int offset, uint16_t value) {
  namespace W = R::DescriptorWord;
  switch (offset) {
    case W::StartLow: section->StartAddress = (section->StartAddress & 0xFFFF0000u) | value; break;
    case W::StartHigh: section->StartAddress = (section->StartAddress & 0x0000FFFFu) | (uint32_t{value} << 16); break;
    case W::AuxLow: section->AuxAddress = (section->AuxAddress & 0xFFFF0000u) | value; break;
    case W::AuxHigh: section->AuxAddress = (section->AuxAddress & 0x0000FFFFu) | (uint32_t{value} << 16); break;
    case W::Kind: section->Kind = static_cast<int16_t>(value); break;
    case W::AuxValue: section->AuxValue = value; break;
    case W::PageSize: section->PageSize = value; break;
    case W::PageCount: section->PageCount = value; break;
    default: break;
  }
}

void TDeviceConnection::ReadDescriptor(TMemSection* section) {
  const uint16_t block = section == FFlashSection.get() ? R::FlashDescriptorBlock : R::EepromDescriptorBlock;
  Read(block, R::DescriptorLength, [section](const TRegValues& v) {
    for (int offset = 0; offset < R::DescriptorLength; ++offset)
      StoreDescriptorWord(section, offset, v[static_cast<size_t>(offset)]);
  });
}

void TDeviceConnection::ReadBootloaderVersion(std::function<void()> then) {
  Read(R::BootloaderVersionRegister, 1, [this, then = std::move(then)](const TRegValues& v) {
    FBootloaderVersion = v[0];
    then();
  });
}

void TDeviceConnection::ReadIdentificationObjects(
    std::function<void(const TTransactionInfo&, const std::vector<int>& stored)> then) {
  FDeviceRequests->ReadIdentification(
      [this, then = std::move(then)](const TTransactionInfo& Info, const TDeviceIdObjectList& ObjectList) {
        std::vector<int> stored;
        if (Info.Status == tsOk) {
          for (const TDeviceIdObject* object : ObjectList) {
            if (!object || object->ObjectId > 6) continue;
            FIdentificationTexts[object->ObjectId] =
                object->Value ? DecodeDeviceText(QByteArrayView(object->Value, object->Length)) : QString();
            stored.push_back(object->ObjectId);
          }
        }
        then(Info, stored);
      });
}

QString TDeviceConnection::Adapter() const { return AdapterText(FLink->DeviceId()); }

QString TDeviceConnection::FailureDetails(const TTransactionInfo& Info, const TCustomModbusClient* client) const {
  return TransactionDetails(Adapter(), client ? RequestText(client->TransactionInDispatch()) : QString(), Info,
                            FLink->MaxRetries());
}

QString TDeviceConnection::RefusedRequestDetails(const QString& request, int32_t result) const {
  const QString why =
      result == rqLinkClosed ? QCoreApplication::translate("Details", "the port is closed")
      : result == rqNoLink
          ? QCoreApplication::translate("Details", "no port is bound, or a transfer is under way")
          : QCoreApplication::translate("Details", "the link refused it (no memory, or its queue is full)");
  return QCoreApplication::translate("Details", "Port: %1\nRequest: %2\nAttempts: 0, not sent: %3")
      .arg(Adapter(), request, why);
}
