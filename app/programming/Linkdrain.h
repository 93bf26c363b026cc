#pragma once
// Ending a run's traffic before its links close: at a normal end the requests
// already queued complete or fail, as they would while a window stays open;
// after an interruption the queued ones are dropped and only the transaction
// on the line ends.

#include <vector>

class TModbusConnection;

// Waits until none of `links` has a request queued or a transaction in
// flight. With `deliver`, Qt's events are processed meanwhile, so completions
// reach their handlers (which may queue more); without, nothing is delivered
// and so nothing new is queued. Each link's own read time-outs and retries
// bound a transaction; `limitMs` is only a safety net. True when idle.
bool WaitForIdleLinks(const std::vector<TModbusConnection*>& links, bool deliver, int limitMs);

// Drops every request of `links` that is not yet on the line.
void DropQueuedRequests(const std::vector<TModbusConnection*>& links);
