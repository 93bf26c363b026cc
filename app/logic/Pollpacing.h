#pragma once
// How long the poll of the result register waits after a page command 2 is
// acknowledged, when the link ends replies fast. With the default end of
// reply the link's own read time-out already lets the device finish the page
// before the poll goes out; with the fast end the poll would follow the
// acknowledgement within the 3.5-character gap, and a device that drops a
// request while it programs would lose it and cost the link a whole failed
// attempt. The delay is learned from the device during the run: only from
// whether a poll is answered on its first attempt, never from when a retry
// is answered (that time is the link's time-out, not the programming time).

#include <cstdint>

struct TPollPacing {
  int64_t DelayUs = 0;     // from the acknowledgement to the poll
  int AnsweredInARow = 0;  // polls answered on their first attempt since the last change
};

constexpr int64_t kLongestPollDelayUs = 50000;
constexpr int64_t kShortestRaisedPollDelayUs = 1000;
constexpr int kPollsBeforeShorterDelay = 16;

// The pacing after one more poll: lost on its first attempt, the delay
// doubles (at least 1 ms, at most 50 ms); after 16 polls in a row answered at
// once it shortens by an eighth. A device that keeps requests while it
// programs never loses a poll, so its delay stays 0.
TPollPacing NextPollPacing(TPollPacing pacing, bool answeredOnFirstAttempt);

// The delay in whole milliseconds for a timer: never shorter than learned.
int PollDelayMs(const TPollPacing& pacing);
