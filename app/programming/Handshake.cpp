// Device identification and bootloader handshake of the main window: the
// device client's reads, each with the completion that stores its block and
// acts on it, the acceptance of the device, the bootloader check before a
// run, and the two direct commands.

#include <algorithm>

#include "Devicetext.h"
#include "Mainform.h"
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
  AbortRun(TRunOutcome::DeviceLost, FormMessage(TMessageId::DeviceNotRespond).WithDetails(FConnection->FailureDetails(Info, client)),
           TRunEndView::Disconnect);
}

void TMainForm::ReadIdentificationObjects() {
  FConnection->ReadIdentificationObjects([this](const TTransactionInfo& Info, const std::vector<int>& stored) {
    if (FView)
      for (int objectId : stored)
        FView->SetCaption(kIdentificationLabels[objectId], FConnection->IdentificationText(objectId));
    ReportTransactionError(Info);
  });
}

int32_t TMainForm::WriteDevice(uint16_t start, const uint16_t* values, uint16_t count,
                               std::function<void(const TTransactionInfo&)> acknowledged) {
  return FConnection->DeviceRequests().WriteRegisters(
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
  FConnection->AdoptBoardIfUnknown();
  ReadIdentificationObjects();
  FConnection->ReadDescriptor(FConnection->FlashSection());
  FConnection->ReadDescriptor(FConnection->EepromSection());
  UpdateStatus();
  const QString firmware = FOfferedFile.value_or(ProfileFirmwareFile());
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
  const uint16_t mask = CompareWithProfile(FConnection->DeviceInfo());
  if (mask == 0) {
    // A matching device that is not in its bootloader is examined again on
    // every poll, without a message.
    return FConnection->InBootloader() ? cdAccepted : cdNotInBootloader;
  }
  const TMismatchReply& reply = MismatchReply(mask);
  // The state changes before the box opens.
  FState = reply.HandshakeState;
  Message(
      FormMessage(reply.Handshake)
          .WithDetails(MismatchDetails(FConnection->Adapter(), FConnection->DeviceInfo(), ProfileWords(), mask)),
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
  if (!FConnection->InBootloader())
    refusal = TMessageId::NotABootloader;
  else if (FConnection->BootloaderVersion() > R::HighestBootloaderVersion)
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
