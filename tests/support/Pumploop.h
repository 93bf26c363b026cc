#pragma once
// Runs the calling thread's plain message loop until a condition holds.
// Deadlines are generous on purpose: tests wait for events, not for time.

#include <chrono>
#include <functional>

namespace quarnel_test {

constexpr std::chrono::milliseconds kGenerousDeadline{15000};

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = kGenerousDeadline);

// Runs the loop for a while, dispatching whatever arrives (to show that
// something does NOT happen, after an event proved the path is live).
void PumpFor(std::chrono::milliseconds duration);

}  // namespace quarnel_test
