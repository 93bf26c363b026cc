#include "Pollpacing.h"

#include <algorithm>

TPollPacing NextPollPacing(TPollPacing pacing, bool answeredOnFirstAttempt) {
  if (!answeredOnFirstAttempt) {
    pacing.DelayUs = std::clamp<int64_t>(2 * pacing.DelayUs, kShortestRaisedPollDelayUs, kLongestPollDelayUs);
    pacing.AnsweredInARow = 0;
    return pacing;
  }
  if (++pacing.AnsweredInARow >= kPollsBeforeShorterDelay) {
    pacing.DelayUs -= pacing.DelayUs / 8;
    pacing.AnsweredInARow = 0;
  }
  return pacing;
}

int PollDelayMs(const TPollPacing& pacing) { return static_cast<int>((pacing.DelayUs + 999) / 1000); }
