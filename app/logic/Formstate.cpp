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
