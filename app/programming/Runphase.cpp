// Where the main window's programming run stands: the one function that
// moves its phase (checked against the table in Formstate.h), the end of a
// run cut short, and the one place a run's end is announced.

#include <QTimer>
#include <QtGlobal>
#include <cassert>
#include <utility>

#include "Mainform.h"

bool TMainForm::RunUnderWay() const {
  switch (FPhase) {
    case TRunPhase::Step:
    case TRunPhase::Identify:
    case TRunPhase::Erase:
    case TRunPhase::EraseWait:
    case TRunPhase::Transfer:
    case TRunPhase::Command:
    case TRunPhase::Pace:
    case TRunPhase::Poll:
    case TRunPhase::Result: return true;
    case TRunPhase::Idle:
    case TRunPhase::Requested:
    case TRunPhase::Report:
    case TRunPhase::Ended: return false;
  }
  return false;
}

void TMainForm::MoveRunPhase(TRunPhase to) {
  const TRunPhase from = FPhase;
  if (!IsRunPhaseMove(from, to)) {
    // A handler that moves the run where its table does not go: the move is
    // made anyway, since the handler sends what the new phase awaits, and
    // a completion then finds the phase that matches it.
    qWarning("quarnel: the run moved from %s to %s, which its phase table does not allow", RunPhaseName(from),
             RunPhaseName(to));
    assert(!"a move the run's phase table does not allow");
  }
  FPhase = to;
  emit RunPhaseMoved(from, to);
}

void TMainForm::EndRun(TRunOutcome outcome) {
  if (FPhase == TRunPhase::Report) MoveRunPhase(TRunPhase::Ended);
  const TRunEnd end{outcome, std::exchange(FRunRefusedByException, false)};
  emit RunEnded(end);
}

void TMainForm::AbortRun(TRunOutcome outcome, const std::optional<TFormMessage>& message, TRunEndView view,
                         TMsgIcon icon) {
  // Write's reads out for a run end it as much as a run under way: the
  // front ends hear of its end either way.
  const bool ending = RunUnderWay() || FPhase == TRunPhase::Requested;
  if (ending) MoveRunPhase(TRunPhase::Ended);
  FPollTimer->stop();
  if (message) Message(*message, icon);
  switch (view) {
    case TRunEndView::Keep: break;
    case TRunEndView::Restore:
      SetFileMenuAndWrite(GetState() == csConnected);
      if (FView) FView->SetEnabled(TControl::File1, true);
      break;
    // A run cut short leaves its bars where it reached.
    case TRunEndView::ResetView: ResetView(!ending); break;
    case TRunEndView::ResetAndRestore:
      ResetView(!ending);
      SetFileMenuAndWrite(GetState() == csConnected);
      if (FView) FView->SetEnabled(TControl::File1, true);
      break;
    case TRunEndView::Disconnect: CloseConnection(ending); break;
  }
  if (ending) EndRun(outcome);
}
