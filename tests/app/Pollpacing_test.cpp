// The pacing of the poll after a page command in fast mode, as a pure rule:
// each row is the run's polls in order (A answered on the first attempt,
// L lost on it) and the delay learned after the last of them.

#include "Pollpacing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PacingCase {
  const char* Name;
  std::string Polls;
  int64_t DelayUs;
};

std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

class PollPacingRule : public ::testing::TestWithParam<PacingCase> {};

TEST_P(PollPacingRule, LearnsTheDelayFromFirstAttempts) {
  TPollPacing pacing;
  for (char poll : GetParam().Polls) pacing = NextPollPacing(pacing, poll == 'A');
  EXPECT_EQ(pacing.DelayUs, GetParam().DelayUs) << GetParam().Polls;
}

INSTANTIATE_TEST_SUITE_P(
    Polls, PollPacingRule,
    ::testing::Values(
        // A device that keeps requests while it programs: nothing to learn.
        PacingCase{"AnsweredAtOnce", Repeat('A', 300), 0},
        PacingCase{"LostOnceThenAnswered", "L" + Repeat('A', 15), 4000},
        // The sixteenth answer in a row shortens the delay by an eighth.
        PacingCase{"SlowDecreaseStartsAfterSixteen", "L" + Repeat('A', 16), 3500},
        PacingCase{"SlowDecreaseGoesOnByEighths", "LLLL" + Repeat('A', 32), 24500},
        // A loss starts the count of answers again.
        PacingCase{"ALossRestartsTheCount", "L" + Repeat('A', 15) + "L" + Repeat('A', 15), 8000},
        // A device that becomes slower mid-run: the delay doubles per loss.
        PacingCase{"DeviceSlowerMidRun", Repeat('A', 40) + "L" + Repeat('A', 5) + "LL", 16000},
        PacingCase{"UpperBound", Repeat('L', 12), 50000},
        // A shortening that went too far returns to the delay it was shortened from...
        PacingCase{"LostBelowTheProvenDelayReturnsToIt", "LLLL" + Repeat('A', 16) + "L", 32000},
        // ...which then has to be answered twice as often before the next try,
        PacingCase{"ThenTwiceAsManyAnswersBeforeShortening", "LLLL" + Repeat('A', 16) + "L" + Repeat('A', 31), 32000},
        PacingCase{"ThenShortenedAgain", "LLLL" + Repeat('A', 16) + "L" + Repeat('A', 32), 28000},
        // ...at most 128 times.
        PacingCase{"AtMost128AnswersBeforeShortening",
                   "LLLL" + Repeat('A', 16) + "L" + Repeat('A', 32) + "L" + Repeat('A', 64) + "L" + Repeat('A', 128) +
                       "L" + Repeat('A', 128) + "L" + Repeat('A', 128),
                   28000},
        // A shortened delay that held: the device may be faster, shortening goes on every 16.
        PacingCase{"AShorteningThatHoldsGoesOnEverySixteen",
                   "LLLL" + Repeat('A', 16) + "L" + Repeat('A', 32) + Repeat('A', 32) + Repeat('A', 16), 21438},
        // Lost at the proven delay itself: the device became slower, the delay doubles.
        PacingCase{"LostAtTheProvenDelayDoubles", "LLL" + Repeat('A', 16) + "LL", 32000},
        // The first loss raises the delay to 4 ms; shortened below that, a loss there raises it to 4 ms again.
        PacingCase{"FirstRaiseIsFourMilliseconds", "L", 4000},
        PacingCase{"RaisedToAtLeastFourMilliseconds", "L" + Repeat('A', 16 * 20) + "LL", 4000}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PollPacingDelay, TimerWaitsNoLessThanLearned) {
  EXPECT_EQ(PollDelayMs({0, 0}), 0);
  EXPECT_EQ(PollDelayMs({875, 0}), 1);
  EXPECT_EQ(PollDelayMs({3500, 0}), 4);
  EXPECT_EQ(PollDelayMs({50000, 0}), 50);
}

}  // namespace
