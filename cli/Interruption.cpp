#include "Interruption.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

volatile std::sig_atomic_t firstSignal = 0;
int wakeRead = -1, wakeWrite = -1;
TInterruptionNotifier* instance = nullptr;

void SetAction(int signo, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signo, &action, nullptr);
}

void OnSignal(int signo) {
  // Only async-signal-safe calls here. From now on either signal ends the
  // program with its default action: the operator means it.
  SetAction(SIGINT, SIG_DFL);
  SetAction(SIGTERM, SIG_DFL);
  if (firstSignal == 0) firstSignal = signo;
  const int saved = errno;
  const char byte = static_cast<char>(signo);
  if (wakeWrite >= 0 && ::write(wakeWrite, &byte, 1) < 0) {
    // A full pipe already holds a wake-up.
  }
  errno = saved;
}

}  // namespace

void WatchInterruptions() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead = fds[0];
    wakeWrite = fds[1];
  }
  SetAction(SIGINT, OnSignal);
  SetAction(SIGTERM, OnSignal);
}

int InterruptionSignal() { return firstSignal; }

const char* SignalName(int signo) {
  switch (signo) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "signal";
  }
}

QString InterruptionText(int signo) {
  return QStringLiteral("%1 (%2)").arg(signo == SIGTERM ? QStringLiteral("terminated") : QStringLiteral("interrupted"),
                                       QLatin1String(SignalName(signo)));
}

void EndBySignal(int signo) {
  std::fflush(stdout);
  std::fflush(stderr);
  SetAction(signo, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signo);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(signo);
  _exit(128 + signo);  // not reached: the default action of both ends the process
}

TInterruptionNotifier::TInterruptionNotifier(QObject* parent) : QObject(parent) {
  instance = this;
  if (wakeRead < 0) return;
  auto* notifier = new QSocketNotifier(wakeRead, QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    while (::read(wakeRead, bytes, sizeof bytes) > 0) {
    }
    if (firstSignal != 0) emit Interrupted(firstSignal);
  });
}

TInterruptionNotifier::~TInterruptionNotifier() {
  if (instance == this) instance = nullptr;
}

TInterruptionNotifier* TInterruptionNotifier::Instance() { return instance; }
