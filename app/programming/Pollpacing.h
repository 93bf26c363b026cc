#pragma once
// How long the poll of the result register waits after a page command 2 is
// acknowledged, when the link ends replies fast. With the default end of
// reply the link's own read time-out already lets the device finish the page
// before the poll goes out; with the fast end the poll would follow the
// acknowledgement within the 3.5-character gap, and a device that drops a
// request while it programs would lose it and cost the link a whole failed
// attempt (about 70 ms). The delay is learned from the device during the
// run: only from whether a poll is answered on its first attempt, never from
// when a retry is answered (that time is the link's time-out, not the
// programming time).

#include <cstdint>

constexpr int64_t kLongestPollDelayUs = 50000;
constexpr int64_t kShortestRaisedPollDelayUs = 4000;
constexpr int kPollsBeforeShorterDelay = 16;
constexpr int kMostPollsBeforeShorterDelay = 128;
// The search between a lost and an answered delay stops when they are this
// close (or a quarter of the answered one apart): closer, the delay found
// would stand so near the programming time that the host's and the device's
// own jitter would lose polls at it.
constexpr int64_t kPollDelaySearchStepUs = 2000;

struct TPollPacing {
  int64_t DelayUs = 0;     // from the acknowledgement to the poll
  int AnsweredInARow = 0;  // polls answered on their first attempt since the last change
  // The delay that was last answered often enough to be shortened, while the
  // shortened one has not been lost: what a lost poll below it returns to.
  int64_t ProvenDelayUs = 0;
  int PollsBeforeShorter = kPollsBeforeShorterDelay;  // answers in a row before the next shortening
  // While the delay is searched for: the longest delay lost below the one
  // answered, the floor of the search. -1 when no search is open.
  int64_t LostDelayUs = -1;
};

// The pacing after one more poll.
// - Lost on its first attempt at or above the proven delay (the device is
//   slower than learned, or nothing is learned yet): the delay doubles, at
//   least 4 ms and at most 50 ms, and what was proven is forgotten. A flash
//   page takes milliseconds to program, and each lost poll costs a failed
//   attempt (about 70 ms): starting the climb at 1 ms lost two more polls
//   than starting at 4, which on a small image was a tenth of its time.
// - The climb opens a search between the delay lost last and the one that
//   is then answered: each answer proves its delay and the next poll tries
//   halfway down; a poll lost there raises the floor and goes back to the
//   proven delay. The search ends when floor and proven delay are 2 ms (or
//   a quarter) apart, so that the delay comes down near the programming
//   time within a few pages instead of staying at the doubled delay (16 ms
//   for a 10 ms page: 6 ms of every page of a small image). The delay the
//   search found is kept for 128 answers.
// - Otherwise, lost below the proven delay (a shortening went too far): back
//   to the proven delay, and twice as many answers (at most 128) are asked
//   before the next try at shortening, so that a device whose time is found
//   is not probed every few pages.
// - After that many polls in a row answered at once the delay, now proven,
//   shortens by an eighth; when it was itself a shortened one, the count
//   asked goes back to 16, as the device may have become faster.
// A device that keeps requests while it programs never loses a poll, so its
// delay stays 0.
TPollPacing NextPollPacing(TPollPacing pacing, bool answeredOnFirstAttempt);

// The delay in whole milliseconds for a timer: never shorter than learned.
int PollDelayMs(const TPollPacing& pacing);
