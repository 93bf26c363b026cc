// When a reply is known to be whole from the request that asked for it: the
// reply must end exactly at the implied length with a good CRC; anything
// shorter, longer, damaged or unexpected is left to the silence rule.
#include "Replylength.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modbuscrc.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Filler(size_t count, uint8_t seed) {
  Bytes b(count);
  for (size_t i = 0; i < count; ++i) b[i] = static_cast<uint8_t>(seed + 7 * i);
  return b;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Read Device Identification reply with the given object values.
Bytes DeviceIdReply(const std::vector<Bytes>& objects, uint8_t moreFollows) {
  Bytes r = {0xF7, 0x2B, 0x0E, 0x01, 0x01, moreFollows, 0x00, static_cast<uint8_t>(objects.size())};
  uint8_t id = 0;
  for (const auto& value : objects) {
    r.push_back(id++);
    r.push_back(static_cast<uint8_t>(value.size()));
    r.insert(r.end(), value.begin(), value.end());
  }
  return WithCrc16(r);
}

const Bytes kRead16 = WithCrc16({0xF7, 0x03, 0x10, 0x10, 0x00, 0x10});
const Bytes kRead125 = WithCrc16({0xF7, 0x03, 0x00, 0x00, 0x00, 0x7D});
const Bytes kWrite1 = WithCrc16({0xF7, 0x06, 0x00, 0x0E, 0x00, 0x01});
const Bytes kWrite7 = WithCrc16(Concat({0xF7, 0x10, 0x10, 0x48, 0x00, 0x07, 0x0E}, Filler(14, 1)));
const Bytes kReadFile = WithCrc16({0xF7, 0x14, 0x06, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x79});
const Bytes kWriteFile121 =
    WithCrc16(Concat({0xF7, 0x15, 0xF8, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x79}, Filler(242, 3)));
const Bytes kDeviceId = WithCrc16({0xF7, 0x2B, 0x0E, 0x01, 0x00});

struct CompleteCase {
  const char* name;
  Bytes request;
  Bytes reply;  // the whole reply, CRC included
};

class CompleteReply : public ::testing::TestWithParam<CompleteCase> {
 protected:
  bool Complete(const Bytes& reply, size_t received) const {
    const auto& rq = GetParam().request;
    return IsReplyComplete(rq.data(), rq.size(), reply.data(), received);
  }
};

TEST_P(CompleteReply, EndsExactlyAtTheImpliedLength) {
  const auto& c = GetParam();
  EXPECT_EQ(ExpectedReplyLength(c.request.data(), c.request.size(), c.reply.data(), c.reply.size()), c.reply.size());
  EXPECT_TRUE(Complete(c.reply, c.reply.size()));
}

TEST_P(CompleteReply, NoPrefixPassesForTheWhole) {
  const auto& reply = GetParam().reply;
  for (size_t n = 0; n < reply.size(); ++n) EXPECT_FALSE(Complete(reply, n)) << "after " << n << " bytes";
}

TEST_P(CompleteReply, TrailingBytesLeaveItToTheSilence) {
  if (GetParam().reply.size() >= 256) GTEST_SKIP() << "a longer frame cannot exist";
  Bytes longer = GetParam().reply;
  longer.push_back(0x00);
  EXPECT_FALSE(Complete(longer, longer.size()));
}

TEST_P(CompleteReply, DamagedBytesAreNotComplete) {
  const Bytes& good = GetParam().reply;
  for (size_t at : {good.size() - 1, good.size() - 2, size_t{2}}) {
    Bytes bad = good;
    bad[at] ^= 0x01;
    EXPECT_FALSE(Complete(bad, bad.size())) << "byte " << at << " flipped";
  }
}

// A reader that asks for exactly what it is told never waits for a byte that
// is not coming, and stops with the whole reply.
TEST_P(CompleteReply, AskingAsToldEndsWithTheWholeReply) {
  const auto& c = GetParam();
  size_t received = 0;
  while (!Complete(c.reply, received)) {
    const size_t wanted = ReplyBytesWanted(c.request.data(), c.request.size(), c.reply.data(), received);
    ASSERT_GT(wanted, 0u) << "after " << received;
    ASSERT_LE(received + wanted, c.reply.size()) << "asked past the end after " << received;
    received += wanted;
  }
  EXPECT_EQ(received, c.reply.size());
}

INSTANTIATE_TEST_SUITE_P(
    Functions, CompleteReply,
    ::testing::Values(
        CompleteCase{"read16Registers", kRead16, WithCrc16(Concat({0xF7, 0x03, 0x20}, Filler(32, 9)))},
        CompleteCase{"read125Registers", kRead125, WithCrc16(Concat({0xF7, 0x03, 0xFA}, Filler(250, 5)))},
        CompleteCase{"readNoRegisters", WithCrc16({0xF7, 0x03, 0x10, 0x10, 0x00, 0x00}), WithCrc16({0xF7, 0x03, 0x00})},
        CompleteCase{"writeSingleEcho", kWrite1, kWrite1},
        CompleteCase{"writeMultipleAck", kWrite7, WithCrc16({0xF7, 0x10, 0x10, 0x48, 0x00, 0x07})},
        CompleteCase{"readFileByItsByteCount", kReadFile, WithCrc16(Concat({0xF7, 0x14, 0x0C}, Filler(12, 2)))},
        CompleteCase{"readFileEmpty", kReadFile, WithCrc16({0xF7, 0x14, 0x00})},
        CompleteCase{"writeFileEcho", kWriteFile121, kWriteFile121},
        CompleteCase{"deviceIdThreeObjects", kDeviceId,
                     DeviceIdReply({Filler(6, 1), Filler(12, 2), Filler(0, 3)}, 0x00)},
        CompleteCase{"deviceIdMoreFollowsDoesNotMatter", kDeviceId, DeviceIdReply({Filler(20, 4)}, 0xFF)},
        CompleteCase{"deviceIdNoObjects", kDeviceId, DeviceIdReply({}, 0x00)},
        // 8 header + (2 + 244) object + 2 CRC: the longest frame there is.
        CompleteCase{"deviceIdFillsTheFrame", kDeviceId, DeviceIdReply({Filler(244, 6)}, 0x00)},
        CompleteCase{"exceptionOfRead", kRead16, WithCrc16({0xF7, 0x83, 0x02})},
        CompleteCase{"exceptionOfWriteFile", kWriteFile121, WithCrc16({0xF7, 0x95, 0x04})},
        CompleteCase{"exceptionOfDeviceId", kDeviceId, WithCrc16({0xF7, 0xAB, 0x01})}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnknownCase {
  const char* name;
  Bytes request;
  Bytes reply;
};

class UnknownReply : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownReply, IsNeverCalledComplete) {
  const auto& c = GetParam();
  for (size_t n = 0; n <= c.reply.size(); ++n) {
    EXPECT_FALSE(IsReplyComplete(c.request.data(), c.request.size(), c.reply.data(), n)) << "after " << n;
    EXPECT_EQ(ExpectedReplyLength(c.request.data(), c.request.size(), c.reply.data(), n), 0u) << "after " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Garbage, UnknownReply,
    ::testing::Values(
        UnknownCase{"otherAddress", kRead16, WithCrc16(Concat({0x01, 0x03, 0x20}, Filler(32, 9)))},
        UnknownCase{"otherFunction", kRead16, WithCrc16({0xF7, 0x06, 0x00, 0x0E, 0x00, 0x01})},
        UnknownCase{"exceptionOfAnotherFunction", kRead16, WithCrc16({0xF7, 0x86, 0x02})},
        UnknownCase{"byteCountNotAsked", kRead16, WithCrc16(Concat({0xF7, 0x03, 0x10}, Filler(16, 9)))},
        UnknownCase{"unknownFunction", WithCrc16({0xF7, 0x41, 0x00}), WithCrc16({0xF7, 0x41, 0x00})},
        UnknownCase{"deviceIdOtherMeiType", kDeviceId, WithCrc16({0xF7, 0x2B, 0x0D, 0x01, 0x01, 0x00, 0x00, 0x00})},
        UnknownCase{"deviceIdObjectsOverrunTheFrame", kDeviceId,
                    WithCrc16(Concat({0xF7, 0x2B, 0x0E, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0xF7}, Filler(10, 1)))},
        UnknownCase{"readBeyondAFrame", WithCrc16({0xF7, 0x03, 0x00, 0x00, 0x00, 0x80}), WithCrc16({0xF7, 0x03, 0x00})},
        UnknownCase{"noise", kWrite1, Filler(40, 0xA5)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(UnknownReply, OnceItShowsTheReaderTakesAllThereIs) {
  const auto& c = GetParam();
  EXPECT_EQ(ReplyBytesWanted(c.request.data(), c.request.size(), c.reply.data(), c.reply.size()), 256 - c.reply.size());
}

TEST(ReplyLength, WantedStaysWithinTheBuffer) {
  const Bytes full(256, 0xF7);
  EXPECT_EQ(ReplyBytesWanted(kRead16.data(), kRead16.size(), full.data(), 256), 0u);
  // The whole of a good reply in, the rest left to the silence rule: room to the end.
  const Bytes ack = WithCrc16({0xF7, 0x10, 0x10, 0x48, 0x00, 0x07});
  EXPECT_EQ(ReplyBytesWanted(kWrite7.data(), kWrite7.size(), ack.data(), ack.size()), 256 - ack.size());
}

TEST(ReplyLength, TruncatedOrMissingRequestTellsNothing) {
  const Bytes reply = WithCrc16({0xF7, 0x03, 0x20});
  EXPECT_EQ(ExpectedReplyLength(kRead16.data(), 1, reply.data(), reply.size()), 0u);
  EXPECT_EQ(ExpectedReplyLength(kRead16.data(), 6, reply.data(), reply.size()), 0u);
  EXPECT_EQ(ExpectedReplyLength(nullptr, 8, reply.data(), reply.size()), 0u);
  EXPECT_FALSE(IsReplyComplete(kRead16.data(), kRead16.size(), nullptr, 5));
}

}  // namespace

// ---------------------------------------------------------------------------
// The link with FastReplyEnd on a pseudo-terminal: the read stops at the end
// the request implies, and everything else goes as without it.

#include "Linkharness.h"

namespace {

using namespace std::chrono_literals;
using quarnel_test::PeerAction;

const Bytes kReadRequest = link_test::ReadRegisters(0x1010, 16);
const Bytes kReadReply = WithCrc16(Concat({0xF7, 0x03, 0x20}, Filler(32, 9)));

struct FastCase {
  const char* name;
  bool fast;
  PeerAction answer;
  TTransactionStatus status;
  uint16_t attempts;
  Bytes reply;  // what the transaction holds at the end
};

class FastReplyEndOnLink : public link_test::LinkOnPty, public ::testing::WithParamInterface<FastCase> {};

TEST_P(FastReplyEndOnLink, JudgesTheReply) {
  const FastCase& c = GetParam();
  StartPeer([&](const Bytes&, int) { return c.answer; });
  MakeLink(false);
  link->SetFastReplyEnd(c.fast);
  link->Open();
  ASSERT_EQ(link_test::Enqueue(*link, kReadRequest, 1), 0);
  ASSERT_TRUE(WaitForCompletions(1));
  EXPECT_EQ(sink.seen[0].status, c.status);
  EXPECT_EQ(sink.seen[0].attempts, c.attempts);
  EXPECT_EQ(sink.seen[0].reply, c.reply);
}

// Not 0x00: a frame followed by 0x00 passes the CRC check as a whole (the
// CRC over a frame and its first CRC byte is its second CRC byte then 0).
const Bytes kTrailing = Concat(kReadReply, {0x5A});
const Bytes kNoisy = Concat({0x55, 0xAA}, kReadReply);
const Bytes kException = WithCrc16({0xF7, 0x83, 0x02});

INSTANTIATE_TEST_SUITE_P(
    Replies, FastReplyEndOnLink,
    ::testing::Values(FastCase{"wholeReply", true, PeerAction::Reply(kReadReply), tsOk, 1, kReadReply},
                      FastCase{"exceptionReply", true, PeerAction::Reply(kException), tsOk, 1, kException},
                      FastCase{"replyAfterTurnaround", true, PeerAction::Reply(kReadReply, 3ms), tsOk, 1, kReadReply},
                      // Two bursts further apart than the read time-out: the second look
                      // after the pause completes it, as it does without the fast end.
                      FastCase{"splitReply", true,
                               PeerAction::TwoBursts(Bytes(kReadReply.begin(), kReadReply.begin() + 18), 30ms,
                                                     Bytes(kReadReply.begin() + 18, kReadReply.end())),
                               tsOk, 1, kReadReply},
                      // The read ends at the implied length; a byte behind it is not part
                      // of the reply (without the fast end the whole is judged, and fails).
                      FastCase{"trailingByteFast", true, PeerAction::Reply(kTrailing), tsOk, 1, kReadReply},
                      FastCase{"trailingByteDefault", false, PeerAction::Reply(kTrailing), tsBadFrame, 3, kTrailing},
                      // A reply that does not fit the request is read to its silence and
                      // judged whole: bad on every attempt, as without the fast end.
                      FastCase{"noiseBeforeReply", true, PeerAction::Reply(kNoisy), tsBadFrame, 3, kNoisy},
                      FastCase{"badCrc", true, PeerAction::Reply(quarnel_test::CorruptCrc(kReadReply)), tsBadFrame, 3,
                               quarnel_test::CorruptCrc(kReadReply)},
                      FastCase{"silence", true, PeerAction::Silence(), tsNoReply, 3, Bytes{}}),
    [](const auto& info) { return std::string(info.param.name); });

// The reply no longer ends with a read time-out of silence, so the link keeps
// the frame gap itself before the next request.
class FastLink : public link_test::LinkOnPty {};

TEST_F(FastLink, KeepsTheFrameGapBeforeTheNextRequest) {
  constexpr auto kDelay = 20ms;
  StartPeer([&](const Bytes&, int) { return PeerAction::Reply(kReadReply, kDelay); });
  MakeLink(false);
  link->SetFastReplyEnd(true);
  link->Open();
  ASSERT_EQ(link_test::Enqueue(*link, kReadRequest, 1), 0);
  ASSERT_EQ(link_test::Enqueue(*link, kReadRequest, 2), 0);
  ASSERT_TRUE(WaitForCompletions(2));
  EXPECT_EQ(sink.seen[0].status, tsOk);
  EXPECT_EQ(sink.seen[1].status, tsOk);
  const auto seen = peer->Requests();
  ASSERT_EQ(seen.size(), 2u);
  // The reply went out no earlier than kDelay after the first request, so
  // this is at least the silence the line really had.
  EXPECT_GE(seen[1].at - seen[0].at - kDelay, 1750us);
}

}  // namespace
