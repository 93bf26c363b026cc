#include "Profilevalue.h"

#include <gtest/gtest.h>

namespace {

struct TValueCase {
  const char* Text;
  uint16_t Value;
};

void PrintTo(const TValueCase& c, std::ostream* out) { *out << '"' << c.Text << '"'; }

class ProfileInteger : public ::testing::TestWithParam<TValueCase> {};

TEST_P(ProfileInteger, Parses) { EXPECT_EQ(ParseProfileInteger(GetParam().Text), GetParam().Value); }

INSTANTIATE_TEST_SUITE_P(
    Values, ProfileInteger,
    ::testing::Values(
        // The three ways to write 0x1A2B.
        TValueCase{"0x1A2B", 0x1A2B}, TValueCase{"0X1a2b", 0x1A2B}, TValueCase{"$1A2B", 0x1A2B},
        TValueCase{"$1a2b", 0x1A2B}, TValueCase{"6699", 0x1A2B},
        // The prefix needs at least three characters in all.
        TValueCase{"0x", 0}, TValueCase{"0X", 0}, TValueCase{"0x1", 1}, TValueCase{"$", 0},
        // Anything that is not wholly a number.
        TValueCase{"abc", 0}, TValueCase{"", 0}, TValueCase{"12abc", 0}, TValueCase{"0x1G", 0}, TValueCase{"1 2", 0},
        TValueCase{"--1", 0}, TValueCase{"-+1", 0}, TValueCase{"+-1", 0}, TValueCase{"$-1", 0}, TValueCase{"0x-1", 0},
        TValueCase{"1.5", 0}, TValueCase{"x12", 0},
        // Only the low 16 bits stay.
        TValueCase{"70000", 4464}, TValueCase{"65535", 65535}, TValueCase{"65536", 0}, TValueCase{"-1", 65535},
        TValueCase{"+7", 7}, TValueCase{"0x12345", 0x2345}, TValueCase{"$FFFFFFFF", 0xFFFF},
        TValueCase{"4294967295", 0xFFFF}, TValueCase{"-2147483648", 0},
        // Past 32 bits is no integer at all.
        TValueCase{"4294967296", 0}, TValueCase{"-2147483649", 0}, TValueCase{"$100000000", 0},
        TValueCase{"0x100000001", 0}, TValueCase{"$0cccccccc", 0xCCCC}, TValueCase{"0x00000000000000000000001", 1},
        TValueCase{"$10000000000000000", 0}, TValueCase{"99999999999999999999999", 0},
        // Blanks around the text do not count; leading zeros are decimal.
        TValueCase{"  42\t", 42}, TValueCase{" $10 ", 16}, TValueCase{"0010", 10}, TValueCase{"00x10", 0}));

// The number before it is cut, so that a value that does not fit its word is told.
struct TWholeCase {
  const char* Text;
  std::optional<int64_t> Value;
  bool Fits;
};

void PrintTo(const TWholeCase& c, std::ostream* out) { *out << '"' << c.Text << '"'; }

class ProfileWholeInteger : public ::testing::TestWithParam<TWholeCase> {};

TEST_P(ProfileWholeInteger, KeepsTheNumberWritten) {
  EXPECT_EQ(ProfileIntegerValue(GetParam().Text), GetParam().Value);
  if (GetParam().Value) {
    EXPECT_EQ(FitsProfileWord(*GetParam().Value), GetParam().Fits);
  }
}

INSTANTIATE_TEST_SUITE_P(Values, ProfileWholeInteger,
                         ::testing::Values(TWholeCase{"0x10000", 0x10000, false}, TWholeCase{"70000", 70000, false},
                                           TWholeCase{"-1", -1, false}, TWholeCase{"-0", 0, true},
                                           TWholeCase{"65535", 65535, true}, TWholeCase{"$FFFF", 0xFFFF, true},
                                           TWholeCase{"0", 0, true}, TWholeCase{"4294967295", 4294967295, false},
                                           TWholeCase{"-2147483648", -2147483648LL, false},
                                           TWholeCase{"abc", std::nullopt, false},
                                           TWholeCase{"4294967296", std::nullopt, false}));

}  // namespace
