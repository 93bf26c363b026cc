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
        // The first loss raises the delay to 4 ms, each further one doubles it.
        PacingCase{"FirstRaiseIsFourMilliseconds", "L", 4000}, PacingCase{"EachLossDoubles", "LLL", 16000},
        PacingCase{"UpperBound", Repeat('L', 12), 50000},
        // The first answer opens the search between the delay lost last and
        // the one answered: each answer tries halfway down.
        PacingCase{"TheFirstAnswerTriesHalfway", "LLLA", 12000}, PacingCase{"EachAnswerHalvesTheGap", "LLLAA", 10000},
        // 2 ms (or a quarter) above the floor the search ends at the delay answered...
        PacingCase{"TheSearchEndsTwoMillisecondsAboveTheFloor", "LLLAAA", 10000},
        // ...which holds for 128 answers before a shorter one is tried.
        PacingCase{"TheFoundDelayHolds", "LLLAAA" + Repeat('A', 127), 10000},
        PacingCase{"ThenShortenedByAnEighth", "LLLAAA" + Repeat('A', 128), 8750},
        // A try of the search that is lost raises the floor and goes back to the answered delay.
        PacingCase{"ALostTryGoesBack", "LLLAL", 16000}, PacingCase{"WhereTheSearchEnds", "LLLALA", 16000},
        // A device that becomes slower mid-run: the delay doubles per loss.
        PacingCase{"DeviceSlowerMidRun", Repeat('A', 40) + "L" + Repeat('A', 5) + "LL", 8000},
        // Lost at the found delay itself: the device became slower, the climb starts again from there...
        PacingCase{"LostAtTheFoundDelayDoubles", "LLLAAAL", 20000},
        // ...and the search with it.
        PacingCase{"AndSearchesAgain", "LLLAAALA", 15000},
        // A shortening that went too far returns to the delay it was shortened from...
        PacingCase{"LostBelowTheProvenDelayReturnsToIt", "LLLAAA" + Repeat('A', 128) + "L", 10000},
        // ...and a shortening that held goes on every 16 answers,
        PacingCase{"AShorteningThatHoldsGoesOnEverySixteen", "LLLAAA" + Repeat('A', 256 + 16), 6700},
        // ...until one is lost: that delay then has to be answered twice as often before the next try,
        PacingCase{"ThenTwiceAsManyAnswersBeforeShortening", "LLLAAA" + Repeat('A', 256) + "L" + Repeat('A', 31), 8750},
        PacingCase{"ThenShortenedAgain", "LLLAAA" + Repeat('A', 256) + "L" + Repeat('A', 32), 7657},
        // ...at most 128 times.
        PacingCase{"AtMost128AnswersBeforeShortening",
                   "LLLAAA" + Repeat('A', 256) + "L" + Repeat('A', 32) + "L" + Repeat('A', 64) + "L" +
                       Repeat('A', 128) + "L" + Repeat('A', 127),
                   8750},
        // Shortened below 4 ms, a loss at the delay found raises it to 4 ms again.
        PacingCase{"RaisedToAtLeastFourMilliseconds", "L" + Repeat('A', 16 * 20) + "LL", 4000}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PollPacingDelay, TimerWaitsNoLessThanLearned) {
  EXPECT_EQ(PollDelayMs({0, 0}), 0);
  EXPECT_EQ(PollDelayMs({875, 0}), 1);
  EXPECT_EQ(PollDelayMs({3500, 0}), 4);
  EXPECT_EQ(PollDelayMs({50000, 0}), 50);
}

}  // namespace
