// The erase step of the main window: the erase-all command, then the wait
// until the device answers again. A device erasing its flash hears nothing,
// so the wait polls the result register through the link's retries, again
// and again, until an answer comes or the bound is reached.

#include "Mainform.h"

namespace R = DeviceRegisters;

void TMainForm::EraseRun() {
  Guard([&] {
    if (FPhase == TRunPhase::Requested || RunUnderWay() || GetState() != csConnected) return;
    FMode = pmIdle;
    FStep = 0;
    FPagesSent.fill(0);
    FStepResults.Reset();
    FFlashErased = false;
    FEraseAcknowledged = false;
    FEraseSent = false;
    MoveRunPhase(TRunPhase::Step);
    emit RunStarted();
    StartErase(TAfterErase::EndRun);
  });
}

void TMainForm::StartErase(TAfterErase then) {
  FAfterErase = then;
  MoveRunPhase(TRunPhase::Erase);
  SetFileMenuAndWrite(false);
  emit EraseStarted();
  FEraseSent = true;
  const uint16_t value = R::EraseAllCommand;
  const auto acknowledged = [this](const TTransactionInfo& Info) {
    if (FPhase == TRunPhase::Erase) {
      EraseAcknowledged(Info);
      return;
    }
    // The run ended while the command was on its way: a direct command's answer.
    ReportTransactionError(Info);
    emit DirectCommandDone(R::EraseAllRegister, Info.Status == tsOk);
  };
  if (WriteDevice(R::EraseAllRegister, &value, 1, acknowledged) < 0)
    AbortRun(TRunOutcome::CommandFailed, TMessageId::DeviceNotRespond, TRunEndView::Restore);
}

void TMainForm::EraseAcknowledged(const TTransactionInfo& Info) {
  if (Info.Status != tsOk) {
    // Refused with an exception, or never acknowledged: nothing says the
    // flash was erased, and no page may follow.
    AbortRun(TRunOutcome::CommandFailed, TransactionErrorMessage(Info), TRunEndView::Restore);
    emit DirectCommandDone(R::EraseAllRegister, false);
    return;
  }
  FEraseAcknowledged = true;
  emit DirectCommandDone(R::EraseAllRegister, true);
  MoveRunPhase(TRunPhase::EraseWait);
  FEraseClock.start();
  SendErasePoll();
}

void TMainForm::SendErasePoll() {
  const auto answered = [this](const TTransactionInfo& Info, const TRegValues&, int) {
    ShowPollAttempts(Info);
    if (FPhase == TRunPhase::EraseWait) {
      EraseAnswered(Info);
      return;
    }
    if (Info.Status != tsOk) ReadFailed(Info, FConnection->PollClient());
  };
  if (FConnection->PollRequests().ReadRegisters(R::ResultRegister, 1, answered) < 0)
    AbortRun(TRunOutcome::CommandFailed, TMessageId::DeviceNotRespond, TRunEndView::Restore);
}

void TMainForm::EraseAnswered(const TTransactionInfo& Info) {
  switch (Info.Status) {
    case tsOk: break;
    case tsException: AbortRun(TRunOutcome::CommandFailed, TransactionErrorMessage(Info), TRunEndView::Restore); return;
    case tsNoReply:
    case tsBadFrame:
      // Each poll has had the link's retries; the device may still be erasing.
      if (FEraseClock.elapsed() < FEraseAnswerLimitMs) {
        SendErasePoll();
        return;
      }
      ReadFailed(Info, FConnection->PollClient());
      return;
  }
  // The value is not examined: the answer says the device is back.
  FFlashErased = true;
  emit EraseEnded();
  if (FAfterErase == TAfterErase::FlashWrite) {
    BeginStepPages(0, pmWrite, FEraseStepNoData);
    return;
  }
  MoveRunPhase(TRunPhase::Ended);
  SetFileMenuAndWrite(GetState() == csConnected);
  EndRun(TRunOutcome::Succeeded);
}
