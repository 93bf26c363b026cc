#pragma once
// SIGINT and SIGTERM for a command-line program that talks to a device: the
// first one asks the program to end its work cleanly (the transaction on the
// line ends, the port is closed, an account is given); a second one, of
// either kind, ends the program at once. The program finally ends by the
// signal itself, so that a shell sees 130 or 143 and a shell loop stops.

#include <QObject>
#include <QString>

// Installs the handlers; once, at start-up.
void WatchInterruptions();

// 0, or the first SIGINT or SIGTERM that arrived.
int InterruptionSignal();

// "SIGINT", "SIGTERM".
const char* SignalName(int signo);
// "interrupted (SIGINT)", "terminated (SIGTERM)".
QString InterruptionText(int signo);

// Ends the process by `signo` with its default action, after flushing stdout
// and stderr.
[[noreturn]] void EndBySignal(int signo);

// Tells the Qt thread about the first signal. Created once QCoreApplication
// exists; the signal arrives through the event loop, inside whatever loop runs.
class TInterruptionNotifier : public QObject {
  Q_OBJECT

 public:
  explicit TInterruptionNotifier(QObject* parent = nullptr);
  ~TInterruptionNotifier() override;
  // The notifier of the process, or null before one exists.
  static TInterruptionNotifier* Instance();

 signals:
  void Interrupted(int signo);
};
