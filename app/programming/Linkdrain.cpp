#include "Linkdrain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <thread>

#include "Modbusconnection.h"

namespace {
bool Idle(const std::vector<TModbusConnection*>& links) {
  for (TModbusConnection* link : links)
    if (link && (link->CountPendingTransactions(nullptr) > 0 || link->TransactionInFlight())) return false;
  return true;
}
}  // namespace

bool WaitForIdleLinks(const std::vector<TModbusConnection*>& links, bool deliver, int limitMs) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    if (deliver) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Delivered last: a completion handed over just now may queue the next request.
    if (Idle(links) && (!deliver || !QCoreApplication::instance() || (QCoreApplication::processEvents(), Idle(links))))
      return true;
    if (clock.elapsed() >= limitMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void DropQueuedRequests(const std::vector<TModbusConnection*>& links) {
  for (TModbusConnection* link : links)
    if (link) link->DiscardPendingTransactions();
}
