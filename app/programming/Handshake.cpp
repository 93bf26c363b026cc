// Device identification and bootloader handshake of the main window: the
// register dispatch of the device client, the acceptance of the device, the
// bootloader check before a run, and the two direct commands.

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

void TMainForm::DeviceRegistersRead(TComponent*, const TTransactionInfo& Info, uint16_t StartReg,
                                                  uint16_t RegCount, const TRegValues& RegValues) {
  if (Info.Status != tsOk) {
    ReadFailed(Info, FDeviceClient);
    return;
  }
  const int count = std::min<int>(RegCount, static_cast<int>(RegValues.size()));
  // In ascending order: what a register triggers runs before the registers
  // after it are stored.
  for (int i = 0; i < count; ++i) {
    const int a = StartReg + i;
    const uint16_t v = RegValues[static_cast<size_t>(i)];
    if (a >= R::IdentificationBlock && a < R::IdentificationLast) {
      FDeviceInfo[static_cast<size_t>(a - R::IdentificationBlock)] = v;
    } else if (a == R::IdentificationLast) {
      FDeviceInfo[R::IdentificationLength - 1] = v;
      // The run's own read is the only one out while it identifies the board.
      if (FPhase == TRunPhase::Identify)
        IdentityAnswered();
      else
        EvaluateIdentification();
    } else if (a >= R::BootStatusBlock && a < R::BootStatusBlock + R::BootStatusLength) {
      FBootStatus[static_cast<size_t>(a - R::BootStatusBlock)] = v;
    } else if (a == R::BootloaderVersionRegister) {
      FBootloaderVersion = v;
      CheckBootloader();
    } else if (a == R::ResultRegister) {
      // A result read belongs to the step that asked for it; one that
      // completes after the run ended starts nothing.
      if (FPhase != TRunPhase::Result) continue;
      ShowStepResult(v == 0 ? TStepResult::Passed : TStepResult::Failed);
      StepDone();
    } else if (a > R::FlashDescriptorBlock && a < R::FlashDescriptorBlock + R::DescriptorLength - 1) {
      StoreDescriptorWord(FFlashSection, a - R::FlashDescriptorBlock, v);
    } else if (a > R::EepromDescriptorBlock && a < R::EepromDescriptorBlock + R::DescriptorLength - 1) {
      StoreDescriptorWord(FEepromSection, a - R::EepromDescriptorBlock, v);
    }
  }
}

void TMainForm::EvaluateIdentification() {
  if (FState != csConnecting) return;
  if (CheckDevice() != cdAccepted) return;
  FState = csConnected;
  // Without a search (a connection made otherwise), the board accepted here.
  if (!FBoardIdentity) FBoardIdentity = FDeviceInfo;
  FDeviceClient->ReadDeviceIdentification(2, 0, nullptr);
  FDeviceClient->ReadHoldingRegisters(R::FlashDescriptorBlock, R::DescriptorLength, nullptr);
  FDeviceClient->ReadHoldingRegisters(R::EepromDescriptorBlock, R::DescriptorLength, nullptr);
  UpdateStatus();
  const QString firmware = ProfileFirmwareFile();
  if (!firmware.isEmpty() && PathIsFile(firmware)) {
    // The file panel of the status bar is not updated on this path.
    FHexFileName = firmware;
    emit HexFileChosen(FHexFileName);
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

void TMainForm::DeviceIdentificationRead(TComponent*, const TTransactionInfo& Info,
                                                      const TDeviceIdObjectList& ObjectList, TObjectResponseInfo&) {
  if (Info.Status == tsOk) {
    for (const TDeviceIdObject* object : ObjectList) {
      if (!object || object->ObjectId > 6) continue;
      const QString text = object->Value ? DecodeDeviceText(QByteArrayView(object->Value, object->Length)) : QString();
      FIdentificationTexts[object->ObjectId] = text;
      if (FView) FView->SetCaption(kIdentificationLabels[object->ObjectId], text);
    }
  }
  ReportTransactionError(Info);
}

void TMainForm::WriteRegister(uint16_t reg, uint16_t value) {
  FDeviceClient->WriteMultipleRegisters(reg, &value, 1, nullptr);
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
