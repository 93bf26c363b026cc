// Whether a frame answers the request that is out, one row per frame shape:
// the worker, the reply-length rule and the client all go by this verdict.
#include "Replymatch.h"

#include <gtest/gtest.h>

#include <vector>

#include "Modbuscrc.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kRead2 = WithCrc16({0xF7, 0x03, 0x10, 0x10, 0x00, 0x02});
const Bytes kRead128 = WithCrc16({0xF7, 0x03, 0x00, 0x00, 0x00, 0x80});  // 256 bytes: the count wraps to 0
const Bytes kWrite7 = WithCrc16({0xF7, 0x10, 0x10, 0x48, 0x00, 0x07, 0x0E, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 2});
const Bytes kWriteFile = WithCrc16({0xF7, 0x15, 0x09, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x12, 0x34});

struct MatchCase {
  const char* name;
  Bytes request;
  Bytes reply;  // as received: a whole frame, or its first bytes
  TReplyMatch match;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class ReplyMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ReplyMatch, JudgesTheFrameAgainstTheRequest) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(MatchReply(c.request.data(), c.request.size(), c.reply.data(), c.reply.size()), c.match);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ReplyMatch,
    ::testing::Values(
        MatchCase{"registersAsAskedFor", kRead2, WithCrc16({0xF7, 0x03, 0x04, 0x12, 0x34, 0xAB, 0xCD}),
                  TReplyMatch::Answer},
        MatchCase{"byteCountWrapsAt256", kRead128, {0xF7, 0x03, 0x00}, TReplyMatch::Answer},
        MatchCase{"registerWriteAcknowledged", kWrite7, WithCrc16({0xF7, 0x10, 0x10, 0x48, 0x00, 0x07}),
                  TReplyMatch::Answer},
        MatchCase{"fileRecordsEchoed", kWriteFile, kWriteFile, TReplyMatch::Answer},
        MatchCase{"otherServer", kRead2, WithCrc16({0xF6, 0x03, 0x04, 0x12, 0x34, 0xAB, 0xCD}),
                  TReplyMatch::OtherServer},
        MatchCase{"otherFunction", kRead2, WithCrc16({0xF7, 0x10, 0x10, 0x48, 0x00, 0x07}), TReplyMatch::OtherFunction},
        MatchCase{"exceptionOfTheSameFunction", kRead2, WithCrc16({0xF7, 0x83, 0x02}), TReplyMatch::Exception},
        // Two bytes tell an exception; its code may still be on its way.
        MatchCase{"exceptionBeforeItsCode", kRead2, {0xF7, 0x83}, TReplyMatch::Exception},
        MatchCase{"exceptionOfAnotherFunction", kRead2, WithCrc16({0xF7, 0x90, 0x02}), TReplyMatch::OtherFunction},
        // The late reply to a read of another size.
        MatchCase{"registersOfAnotherCount", kRead2, WithCrc16({0xF7, 0x03, 0x02, 0x00, 0x01}),
                  TReplyMatch::OtherByteCount},
        // A write's reply carries no byte count to compare.
        MatchCase{"writeHasNoByteCount", kWrite7, {0xF7, 0x10, 0x77}, TReplyMatch::Answer},
        MatchCase{"shortBeforeTheByteCount", kRead2, {0xF7, 0x03}, TReplyMatch::CannotTell},
        MatchCase{"shortBeforeTheFunction", kRead2, {0xF7}, TReplyMatch::CannotTell},
        MatchCase{"nothing", kRead2, {}, TReplyMatch::CannotTell},
        // The address is judged first, then the function.
        MatchCase{"shortFromAnotherServer", kRead2, {0x11, 0x03}, TReplyMatch::OtherServer}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplyMatch, NoRequestToJudgeByTellsNothing) {
  const Bytes reply = WithCrc16({0xF7, 0x03, 0x02, 0x00, 0x01});
  EXPECT_EQ(MatchReply(nullptr, 0, reply.data(), reply.size()), TReplyMatch::CannotTell);
  EXPECT_EQ(MatchReply(kRead2.data(), 1, reply.data(), reply.size()), TReplyMatch::CannotTell);
}

}  // namespace
