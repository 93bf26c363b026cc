#include "Pollpacing.h"

#include <algorithm>

TPollPacing NextPollPacing(TPollPacing pacing, bool answeredOnFirstAttempt) {
  if (!answeredOnFirstAttempt) {
    pacing.AnsweredInARow = 0;
    if (pacing.DelayUs < pacing.ProvenDelayUs) {
      pacing.DelayUs = pacing.ProvenDelayUs;
      pacing.PollsBeforeShorter = std::min(2 * pacing.PollsBeforeShorter, kMostPollsBeforeShorterDelay);
      return pacing;
    }
    pacing.DelayUs = std::clamp<int64_t>(2 * pacing.DelayUs, kShortestRaisedPollDelayUs, kLongestPollDelayUs);
    pacing.ProvenDelayUs = 0;
    pacing.PollsBeforeShorter = kPollsBeforeShorterDelay;
    return pacing;
  }
  if (++pacing.AnsweredInARow >= pacing.PollsBeforeShorter) {
    // A shortened delay that held: the device may be faster than found, so
    // shortening goes on at the first pace.
    if (pacing.DelayUs < pacing.ProvenDelayUs) pacing.PollsBeforeShorter = kPollsBeforeShorterDelay;
    pacing.ProvenDelayUs = pacing.DelayUs;
    pacing.DelayUs -= pacing.DelayUs / 8;
    pacing.AnsweredInARow = 0;
  }
  return pacing;
}

int PollDelayMs(const TPollPacing& pacing) { return static_cast<int>((pacing.DelayUs + 999) / 1000); }
