// Device identification and bootloader handshake of the main window: the
// device client's reads, each with the completion that stores its block and
// acts on it, the acceptance of the device, the bootloader check before a
// run, and the two direct commands.

#include <algorithm>

#include "Devicetext.h"
#include "Loader.h"
#include "Memsection.h"
#include "Messagedetails.h"
#include "Mismatchreplies.h"
#include "Pathtext.h"
#include "Profilebridge.h"

namespace R = DeviceRegisters;

void TMainForm::ReadFailed(const TTransactionInfo& Info, const TCustomModbusClient* client) {
  if (FState != csConnecting && FState != csConnected) return;
  // The state changes before the box opens, so failures that complete while
  // it is open find csDisconnected and show nothing more.
  FState = csDisconnected;
  // Write goes off before the box opens, not at the next tick.
  ShowState();
  AbortRun(TRunOutcome::DeviceLost, FormMessage(TMessageId::DeviceNotRespond).WithDetails(FailureDetails(Info, client)),
           TRunEndView::Disconnect);
}

void TMainForm::StoreDescriptorWord(TMemSection* section, int offset, uint16_t value) {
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

int32_t TMainForm::ReadDevice(uint16_t start, uint16_t count, std::function<void(const TRegValues&)> answered) {
  return FDeviceRequests->ReadRegisters(
      start, count, [this, answered = std::move(answered)](const TTransactionInfo& Info, const TRegValues& values, int) {
        if (Info.Status != tsOk) {
          ReadFailed(Info, FDeviceClient);
          return;
        }
        answered(values);
      });
}

void TMainForm::ReadBootStatus() {
  ReadDevice(R::BootStatusBlock, R::BootStatusLength,
             [this](const TRegValues& v) { std::copy_n(v.begin(), FBootStatus.size(), FBootStatus.begin()); });
}

int32_t TMainForm::ReadIdentificationBlock(std::function<void()> then) {
  return ReadDevice(R::IdentificationBlock, R::IdentificationLength,
                    [this, then = std::move(then)](const TRegValues& v) {
                      std::copy_n(v.begin(), FDeviceInfo.size(), FDeviceInfo.begin());
                      then();
                    });
}

void TMainForm::ReadDescriptor(TMemSection* section) {
  const uint16_t block = section == FFlashSection ? R::FlashDescriptorBlock : R::EepromDescriptorBlock;
  ReadDevice(block, R::DescriptorLength, [this, section](const TRegValues& v) {
    // In ascending order, as the words stand in the block.
    for (int offset = 0; offset < R::DescriptorLength; ++offset)
      StoreDescriptorWord(section, offset, v[static_cast<size_t>(offset)]);
  });
}

void TMainForm::ReadBootloaderVersion() {
  ReadDevice(R::BootloaderVersionRegister, 1, [this](const TRegValues& v) {
    FBootloaderVersion = v[0];
    CheckBootloader();
  });
}

void TMainForm::ReadIdentificationObjects() {
  FDeviceRequests->ReadIdentification([this](const TTransactionInfo& Info, const TDeviceIdObjectList& ObjectList) {
    if (Info.Status == tsOk) {
      for (const TDeviceIdObject* object : ObjectList) {
        if (!object || object->ObjectId > 6) continue;
        const QString text =
            object->Value ? DecodeDeviceText(QByteArrayView(object->Value, object->Length)) : QString();
        FIdentificationTexts[object->ObjectId] = text;
        if (FView) FView->SetCaption(kIdentificationLabels[object->ObjectId], text);
      }
    }
    ReportTransactionError(Info);
  });
}

int32_t TMainForm::WriteDevice(uint16_t start, const uint16_t* values, uint16_t count,
                               std::function<void(const TTransactionInfo&)> acknowledged) {
  return FDeviceRequests->WriteRegisters(
      start, values, count,
      [this, acknowledged = std::move(acknowledged)](const TTransactionInfo& Info, const TRegValues&, int) {
        // Every acknowledgement shows its status on the hidden panel.
        if (FView) FView->SetCaption(TControl::LabStatus, QString::number(Info.Status));
        acknowledged(Info);
      });
}

void TMainForm::EvaluateIdentification() {
  if (FState != csConnecting) return;
  if (CheckDevice() != cdAccepted) return;
  FState = csConnected;
  // Without a search (a connection made otherwise), the board accepted here.
  if (!FBoardIdentity) FBoardIdentity = FDeviceInfo;
  ReadIdentificationObjects();
  ReadDescriptor(FFlashSection);
  ReadDescriptor(FEepromSection);
  UpdateStatus();
  const QString firmware = ProfileFirmwareFile();
  if (!firmware.isEmpty() && PathIsFile(firmware)) {
    if (!IsPackagePath(firmware)) {
      // The file panel of the status bar is not updated on this path.
      FHexFileName = firmware;
      emit HexFileChosen(FHexFileName);
    } else if (FRelease.Path() == firmware) {
      emit HexFileChosen(firmware);
    } else if (!ChoosePackage(firmware)) {
      // Refused with its box (a package for another product, too): no question.
      return;
    }
    AskThen(FormMessage(TMessageId::StartUpdateQuestion), TMsgIcon::Question, mbYes | mbNo | mbCancel, mbYes,
            [this](TModalResult answer) {
              // Write looks at the connection as it is when the answer comes.
              if (answer == TModalResult::mrYes) ButtonWriteClick();
            });
  } else {
    Open1Click();
  }
}

int TMainForm::CheckDevice() {
  const uint16_t mask = CompareWithProfile(FDeviceInfo);
  if (mask == 0) {
    // A matching device that is not in its bootloader is examined again on
    // every poll, without a message.
    return FBootStatus[R::BootFlagWord] == 1 ? cdAccepted : cdNotInBootloader;
  }
  const TMismatchReply& reply = MismatchReply(mask);
  // The state changes before the box opens.
  FState = reply.HandshakeState;
  Message(
      FormMessage(reply.Handshake)
          .WithDetails(MismatchDetails(AdapterText(FModbusConnection1->DeviceId()), FDeviceInfo, ProfileWords(), mask)),
      TMsgIcon::Warning);
  return reply.HandshakeResult;
}

void TMainForm::CheckBootloader() {
  // Only the answer to Write's own reads decides, once per press.
  if (FPhase != TRunPhase::Requested) return;
  if (FState != csConnected) {
    AbortRun(TRunOutcome::Disconnected, std::nullopt, TRunEndView::Keep);
    return;
  }
  std::optional<TMessageId> refusal;
  if (FBootStatus[R::BootFlagWord] != 1)
    refusal = TMessageId::NotABootloader;
  else if (FBootloaderVersion > R::HighestBootloaderVersion)
    refusal = TMessageId::VersionNotSupported;
  if (refusal) {
    // Write was disabled at the press; no run starts, so it comes back.
    AbortRun(TRunOutcome::BootloaderRefused, FormMessage(*refusal), TRunEndView::Restore, TMsgIcon::Warning);
    return;
  }
  StartRun(FRequestedMode);
}

void TMainForm::WriteRegister(uint16_t reg, uint16_t value) {
  // A direct command: the message of a failure is shown before the front ends hear of it.
  WriteDevice(reg, &value, 1, [this, reg](const TTransactionInfo& Info) {
    ReportTransactionError(Info);
    emit DirectCommandDone(reg, Info.Status == tsOk);
  });
}

void TMainForm::StartApplicationClick() {
  Guard([&] {
    if (GetState() == csConnected) WriteRegister(R::RunApplicationRegister, 1);
  });
}

void TMainForm::EraseAllClick() {
  Guard([&] {
    if (GetState() == csConnected) WriteRegister(R::EraseAllRegister, R::EraseAllCommand);
  });
}
