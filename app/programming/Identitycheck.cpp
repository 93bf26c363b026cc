// The board's identification read again during a run: before its first page
// (and before an erase) and after its last step. A board lifted out of the
// fixture and another pressed in within the link's retries answers every
// request as if nothing happened; only its words tell it apart, so a run
// never writes a board the search did not find, nor reports one as passed
// that was not the board it verified.

#include "Deviceregisters.h"
#include "Mainform.h"
#include "Messagedetails.h"

namespace R = DeviceRegisters;

void TMainForm::ReadIdentityAgain(TIdentityCheck when) {
  FIdentityCheck = when;
  MoveRunPhase(TRunPhase::Identify);
  // The run's own read: its answer goes on with the run, unless the run has ended meanwhile.
  const auto answered = [this] {
    if (FPhase == TRunPhase::Identify)
      IdentityAnswered();
    else
      EvaluateIdentification();
  };
  if (FConnection->ReadIdentificationBlock(answered) < 0)
    AbortRun(TRunOutcome::CommandFailed, std::nullopt, TRunEndView::Restore);
}

void TMainForm::IdentityAnswered() {
  // A connection made without a search knows its board from acceptance.
  FConnection->AdoptBoardIfUnknown();
  if (FConnection->DeviceInfo() != *FConnection->BoardIdentity()) {
    FChangedIdentity = FConnection->DeviceInfo();
    const QString details = BoardChangedDetails(FConnection->Adapter(), *FConnection->BoardIdentity(),
                                                FConnection->DeviceInfo(), FIdentityCheck == TIdentityCheck::AfterLastStep);
    AbortRun(TRunOutcome::BoardChanged, FormMessage(TMessageId::BoardChanged).WithDetails(details),
             TRunEndView::Restore, TMsgIcon::Warning);
    return;
  }
  if (FIdentityCheck == TIdentityCheck::BeforeFirstPage)
    BeginFirstStep();
  else
    ReportResult();
}
