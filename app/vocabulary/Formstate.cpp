#include "Formstate.h"

#include <QCoreApplication>

QString StatusText(TConnectionState state) {
  switch (state) {
    case csDisconnected: return QCoreApplication::translate("MainWindow", "Disconnected");
    case csConnecting: return QCoreApplication::translate("MainWindow", "Connecting...");
    case csConnected: return QCoreApplication::translate("MainWindow", "Connected");
    case csAbortByUser: return QCoreApplication::translate("MainWindow", "Abort by user");
    case csUnknownDevice: return QCoreApplication::translate("MainWindow", "Unknown device");
  }
  return {};
}

QString RunEndText(TRunOutcome outcome) {
  switch (outcome) {
    case TRunOutcome::Succeeded: return QCoreApplication::translate("MainWindow", "Write successful");
    case TRunOutcome::Disconnected:
    case TRunOutcome::TimedOut:
    case TRunOutcome::UnwrittenData: return QCoreApplication::translate("MainWindow", "Write stopped");
    default: break;
  }
  return QCoreApplication::translate("MainWindow", "Write failed");
}

QString StepResultText(TStepResult result) {
  switch (result) {
    case TStepResult::NotRun: return QStringLiteral("---");
    case TStepResult::Skipped: return QStringLiteral("SKIP");
    case TStepResult::Passed: return QStringLiteral("OK");
    case TStepResult::Failed: return QStringLiteral("FALSE");
  }
  return {};
}

QString StepResultCaption(TStepResult result) {
  switch (result) {
    case TStepResult::NotRun: return StepResultText(result);
    case TStepResult::Skipped: return QCoreApplication::translate("MainWindow", "SKIP");
    case TStepResult::Passed: return QCoreApplication::translate("MainWindow", "OK");
    case TStepResult::Failed: return QCoreApplication::translate("MainWindow", "FALSE");
  }
  return {};
}

const char* RunPhaseName(TRunPhase phase) {
  switch (phase) {
    case TRunPhase::Idle: return "Idle";
    case TRunPhase::Requested: return "Requested";
    case TRunPhase::Step: return "Step";
    case TRunPhase::Identify: return "Identify";
    case TRunPhase::Erase: return "Erase";
    case TRunPhase::EraseWait: return "EraseWait";
    case TRunPhase::Transfer: return "Transfer";
    case TRunPhase::Command: return "Command";
    case TRunPhase::Pace: return "Pace";
    case TRunPhase::Poll: return "Poll";
    case TRunPhase::Result: return "Result";
    case TRunPhase::Report: return "Report";
    case TRunPhase::Ended: return "Ended";
  }
  return "?";
}
