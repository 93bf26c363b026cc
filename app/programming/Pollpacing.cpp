#include "Pollpacing.h"

#include <algorithm>

namespace {
// Floor and proven delay close enough: the search has found the device's time.
void EndSearchWhenNarrow(TPollPacing& pacing) {
  if (pacing.LostDelayUs < 0) return;
  const int64_t step = std::max(kPollDelaySearchStepUs, pacing.ProvenDelayUs / 4);
  if (pacing.ProvenDelayUs - pacing.LostDelayUs > step) return;
  pacing.LostDelayUs = -1;
  pacing.PollsBeforeShorter = kMostPollsBeforeShorterDelay;
}
}  // namespace

TPollPacing NextPollPacing(TPollPacing pacing, bool answeredOnFirstAttempt) {
  if (!answeredOnFirstAttempt) {
    pacing.AnsweredInARow = 0;
    if (pacing.DelayUs < pacing.ProvenDelayUs) {
      if (pacing.LostDelayUs >= 0) {
        // A try of the search that was too short: the floor rises.
        pacing.LostDelayUs = pacing.DelayUs;
        pacing.DelayUs = pacing.ProvenDelayUs;
        EndSearchWhenNarrow(pacing);
        return pacing;
      }
      pacing.DelayUs = pacing.ProvenDelayUs;
      pacing.PollsBeforeShorter = std::min(2 * pacing.PollsBeforeShorter, kMostPollsBeforeShorterDelay);
      return pacing;
    }
    pacing.LostDelayUs = pacing.DelayUs;
    pacing.DelayUs = std::clamp<int64_t>(2 * pacing.DelayUs, kShortestRaisedPollDelayUs, kLongestPollDelayUs);
    pacing.ProvenDelayUs = 0;
    pacing.PollsBeforeShorter = kPollsBeforeShorterDelay;
    return pacing;
  }
  if (pacing.LostDelayUs >= 0) {
    // Searching: one answer proves the delay; the next poll tries halfway
    // between it and the floor.
    pacing.ProvenDelayUs = pacing.DelayUs;
    pacing.AnsweredInARow = 0;
    EndSearchWhenNarrow(pacing);
    if (pacing.LostDelayUs >= 0) pacing.DelayUs = (pacing.LostDelayUs + pacing.DelayUs) / 2;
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
