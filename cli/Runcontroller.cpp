#include "Runcontroller.h"

#include <QCoreApplication>
#include <QTimer>

void RunController::Note(ExitStatus status, const QString& reason) {
  if (FStatus) return;
  FStatus = status;
  FReason = reason;
}

void RunController::Finish(ExitStatus status, const QString& reason) {
  Note(status, reason);
  if (FFinished) return;
  FFinished = true;
  const int code = ToInt(*FStatus);
  // Queued, so that the handler chain that is running (a message box inside
  // a completion, say) finishes its work before the loops unwind.
  QTimer::singleShot(0, QCoreApplication::instance(), [code] { QCoreApplication::exit(code); });
}

void RunController::FinishRun(ExitStatus status, const QString& reason) {
  if (FFinished) return;
  const QString why = FStatus && status != ExitStatus::Ok ? FReason : reason;
  FStatus = status;
  FReason = why;
  Finish(status, why);
}
