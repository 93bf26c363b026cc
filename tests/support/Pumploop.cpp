#include "Pumploop.h"

#include "Plainmessageloop.h"

namespace quarnel_test {

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  return PlainMessageLoop::RunUntil(done, deadline);
}

void PumpFor(std::chrono::milliseconds duration) {
  PlainMessageLoop::RunUntil([] { return false; }, duration);
}

}  // namespace quarnel_test
