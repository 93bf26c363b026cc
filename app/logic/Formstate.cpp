#include "Formstate.h"

QString StatusText(TConnectionState state) {
  switch (state) {
    case csDisconnected: return QStringLiteral("Disconnected");
    case csConnecting: return QStringLiteral("Connecting...");
    case csConnected: return QStringLiteral("Connected");
    case csAbortByUser: return QStringLiteral("Abort by user");
    case csUnknownDevice: return QStringLiteral("Unknown device");
  }
  return {};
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
