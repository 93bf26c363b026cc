// The worker's attempts on a real pseudo-terminal, against a scripted device.
#include <gtest/gtest.h>

#include <chrono>

#include "Linkharness.h"

using namespace link_test;
using namespace std::chrono_literals;
using quarnel_test::CorruptCrc;
using quarnel_test::PeerAction;
using Clock = std::chrono::steady_clock;

namespace {

const Bytes kRequest = ReadRegisters(0x1010, 1);
const Bytes kReply = RegisterReply(0x2A);

Bytes LongReply(size_t total) {
  Bytes f(total - 2);
  f[0] = 0xF7;
  f[1] = kRequest[1];
  for (size_t i = 3; i < f.size(); ++i) f[i] = static_cast<uint8_t>(i * 13 + 1);
  // The byte count asked for: a reply of another count answers another request.
  f[2] = 2;
  return WithCrc16(f);
}

struct OutcomeCase {
  const char* name;
  std::function<PeerAction(int attempt)> device;
  TTransactionStatus status;
  uint16_t attempts;
  Bytes reply;  // expected bytes where the case has a good reply
};

class AttemptOutcomes : public LinkOnPty, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(AttemptOutcomes, StatusAttemptsAndReply) {
  const auto& c = GetParam();
  StartPeer([&](const Bytes&, int index) { return c.device(index); });
  MakeLink();
  ASSERT_EQ(Enqueue(*link, kRequest, 7), 0);
  ASSERT_TRUE(WaitForCompletions(1));
  const Offered& got = sink.seen[0];
  EXPECT_EQ(got.id, 7);
  EXPECT_EQ(got.status, c.status);
  EXPECT_EQ(got.attempts, c.attempts);
  if (!c.reply.empty()) {
    EXPECT_EQ(got.reply, c.reply);
  }
  EXPECT_EQ(got.request, kRequest);
  // Every attempt put the request on the line as it was queued.
  const auto seen = peer->Requests();
  EXPECT_EQ(seen.size(), c.attempts);
  for (const auto& r : seen) EXPECT_EQ(r.bytes, kRequest);
}

INSTANTIATE_TEST_SUITE_P(
    Device, AttemptOutcomes,
    ::testing::Values(
        OutcomeCase{"answersAtOnce", [](int) { return PeerAction::Reply(kReply); }, tsOk, 1, kReply},
        // Missed by the 10 ms first look, found by the second look after the pause.
        OutcomeCase{"answers30msLate", [](int) { return PeerAction::Reply(kReply, 30ms); }, tsOk, 1, kReply},
        OutcomeCase{"neverAnswers", [](int) { return PeerAction::Silence(); }, tsNoReply, 3, {}},
        OutcomeCase{"badCrcEveryTime", [](int) { return PeerAction::Reply(CorruptCrc(kReply)); }, tsBadFrame, 3, {}},
        // Good frames that answer some other request (another server, or the
        // late reply to a host that ended with its request on the line) are
        // no reply to this one: the attempts go on.
        OutcomeCase{"wrongAddressEveryTime",
                    [](int) {
                      return PeerAction::Reply(WithCrc16({0x11, 0x03, 0x02, 0x00, 0x2A}));
                    },
                    tsBadFrame,
                    3,
                    {}},
        OutcomeCase{"anotherFunctionsReplyThenTheAnswer",
                    [](int i) {
                      return PeerAction::Reply(i == 0 ? WithCrc16({0xF7, 0x10, 0x10, 0x48, 0x00, 0x07}) : kReply);
                    },
                    tsOk, 2, kReply},
        // The late reply of a read of another size: the same function, the
        // wrong byte count.
        OutcomeCase{"anotherSizesReplyThenTheAnswer",
                    [](int i) {
                      return PeerAction::Reply(i == 0 ? WithCrc16({0xF7, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02}) : kReply);
                    },
                    tsOk, 2, kReply},
        // Bursts more than the read time-out apart: judged bad after the
        // first, then whole after the pause.
        OutcomeCase{"twoBurstsFirstOfThree",
                    [](int) {
                      return PeerAction::TwoBursts(Bytes(kReply.begin(), kReply.begin() + 3), 25ms,
                                                   Bytes(kReply.begin() + 3, kReply.end()));
                    },
                    tsOk, 1, kReply},
        OutcomeCase{"twoBurstsFirstOfTwo",
                    [](int) {
                      return PeerAction::TwoBursts(Bytes(kReply.begin(), kReply.begin() + 2), 25ms,
                                                   Bytes(kReply.begin() + 2, kReply.end()));
                    },
                    tsOk, 1, kReply},
        OutcomeCase{"answersTheSecondAttempt",
                    [](int i) { return i == 0 ? PeerAction::Silence() : PeerAction::Reply(kReply); }, tsOk, 2, kReply},
        OutcomeCase{"badThenGood", [](int i) { return PeerAction::Reply(i == 0 ? CorruptCrc(kReply) : kReply); }, tsOk,
                    2, kReply},
        // 256 bytes is a legal frame and fills the buffer: judged on its real length.
        OutcomeCase{"full256ByteReply", [](int) { return PeerAction::Reply(LongReply(256)); }, tsOk, 1, LongReply(256)},
        OutcomeCase{"overlongReply", [](int) { return PeerAction::Reply(LongReply(300)); }, tsBadFrame, 3, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkOnPty, SilenceHoldsTheLineAboutAsLongAsTheAttemptsTake) {
  StartPeer([](const Bytes&, int) { return PeerAction::Silence(); });
  MakeLink();
  const auto start = Clock::now();
  ASSERT_EQ(Enqueue(*link, kRequest, 1), 0);
  ASSERT_TRUE(WaitForCompletions(1));
  const auto took = Clock::now() - start;
  // 10 + 50 + 10 ms on the first attempt, 50 + 50 + 50 on each of the other
  // two, plus 1.5 ms of wire time each: about 375 ms.
  const auto predicted = 375ms;
  EXPECT_GE(took, predicted * 7 / 10);
  EXPECT_LT(took, predicted * 5);
  EXPECT_EQ(sink.seen[0].status, tsNoReply);
  EXPECT_EQ(sink.seen[0].attempts, 3);
  // The first attempt listens 10 + 50 + 10 ms, the second 50 + 50 + 50.
  const auto seen = peer->Requests();
  ASSERT_EQ(seen.size(), 3u);
  const auto firstGap = seen[1].at - seen[0].at, secondGap = seen[2].at - seen[1].at;
  EXPECT_GE(firstGap, 70ms * 7 / 10);
  EXPECT_LT(firstGap, 70ms * 5);
  EXPECT_GE(secondGap, 150ms * 7 / 10);
  EXPECT_LT(secondGap, 150ms * 5);
}

TEST_F(LinkOnPty, QueueFullAtFiftyWaitingAndDestroyReleasesWithoutEvents) {
  StartPeer([](const Bytes&, int) { return PeerAction::Silence(); });
  MakeLink();
  link->SetMaxRetries(60000);  // keeps the first one on the line
  ASSERT_EQ(Enqueue(*link, kRequest, 0), 0);
  ASSERT_TRUE(peer->WaitForRequests(1, quarnel_test::kGenerousDeadline));
  for (int i = 1; i <= 50; ++i) ASSERT_EQ(Enqueue(*link, kRequest, i), 0) << i;
  EXPECT_EQ(Enqueue(*link, kRequest, 51), -3);
  // The one on the line is not counted.
  EXPECT_EQ(link->CountPendingTransactions(nullptr), 50);
  bool frameEvent = false;
  link->OnFrameReceive = [&](TComponent*, const uint8_t*) { frameEvent = true; };
  link.reset();  // 50 pending and one in progress, all released (ASan checks)
  quarnel_test::PumpFor(100ms);
  EXPECT_TRUE(sink.seen.empty());
  EXPECT_FALSE(frameEvent);
}

TEST_F(LinkOnPty, CloseWhileOnTheLineCompletesItOnceAndReopenSendsTheRest) {
  const Bytes silentRequest = ReadRegisters(0x0001, 1);
  StartPeer([silentRequest](const Bytes& r, int) {
    return r == silentRequest ? PeerAction::Silence() : PeerAction::Reply(kReply);
  });
  MakeLink();
  link->SetMaxRetries(60000);
  ASSERT_EQ(Enqueue(*link, silentRequest, 1), 0);
  ASSERT_TRUE(peer->WaitForRequests(1, quarnel_test::kGenerousDeadline));
  ASSERT_EQ(Enqueue(*link, kRequest, 2), 0);
  link->Close();
  EXPECT_FALSE(link->Connected());
  ASSERT_TRUE(WaitForCompletions(1));
  EXPECT_EQ(sink.seen[0].id, 1);
  EXPECT_EQ(sink.seen[0].status, tsNoReply);
  // Still queued while closed, sent after the next Open.
  EXPECT_EQ(link->CountPendingTransactions(nullptr), 1);
  EXPECT_EQ(Enqueue(*link, kRequest, 3), -2);
  link->Open();
  ASSERT_TRUE(WaitForCompletions(2));
  EXPECT_EQ(sink.seen[1].id, 2);
  EXPECT_EQ(sink.seen[1].status, tsOk);
  quarnel_test::PumpFor(200ms);
  EXPECT_EQ(sink.seen.size(), 2u) << "each transaction completes exactly once";
}

TEST_F(LinkOnPty, UnplugEndsTheTransactionAndTheWorkerGoesOn) {
  StartPeer([](const Bytes&, int) { return PeerAction::HangUp(); });
  MakeLink();
  link->SetMaxRetries(10);
  ASSERT_EQ(Enqueue(*link, kRequest, 1), 0);
  ASSERT_TRUE(WaitForCompletions(1));
  EXPECT_EQ(sink.seen[0].status, tsNoReply);
  // The dead adapter refuses the next attempt's time-out: the transaction
  // ends there instead of using up its ten attempts.
  EXPECT_EQ(sink.seen[0].attempts, 1);
  ASSERT_EQ(Enqueue(*link, kRequest, 2), 0);
  ASSERT_TRUE(WaitForCompletions(2));
  EXPECT_EQ(sink.seen[1].status, tsNoReply);
  EXPECT_EQ(sink.seen[1].attempts, 0) << "never written to the line";
  link->Close();  // the vanished adapter is still released
  EXPECT_FALSE(link->Connected());

  // A new adapter at the same index: the same worker serves it.
  quarnel_test::PtyPair other;
  quarnel_test::ScopedPorts otherPorts({other.SlavePath()});
  quarnel_test::ScriptedPeer device(
      other, [](const Bytes&, int) { return PeerAction::Reply(kReply); }, quarnel_test::FixedLength(8));
  link->Open();
  ASSERT_EQ(Enqueue(*link, kRequest, 3), 0);
  ASSERT_TRUE(WaitForCompletions(3));
  EXPECT_EQ(sink.seen[2].status, tsOk);
  quarnel_test::PumpFor(100ms);
  ASSERT_EQ(sink.seen.size(), 3u);
  EXPECT_EQ(sink.seen[0].id, 1);
  EXPECT_EQ(sink.seen[1].id, 2);
  link.reset();
}

TEST_F(LinkOnPty, TwoLinksOnTwoAdaptersRunAtOnce) {
  StartPeer([](const Bytes&, int) { return PeerAction::Reply(kReply, 5ms); });
  quarnel_test::PtyPair second;
  quarnel_test::ScopedPorts both({pty.SlavePath(), second.SlavePath()});
  quarnel_test::ScriptedPeer device2(
      second, [](const Bytes&, int) { return PeerAction::Reply(RegisterReply(2)); }, quarnel_test::FixedLength(8));
  MakeLink();
  RecordingSink otherSink;  // outlives the link it is registered with
  TModbusConnection other(nullptr);
  other.Loaded();
  other.RegisterClient(&otherSink);
  other.SetDeviceId(1);
  other.Open();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Enqueue(*link, kRequest, i), 0);
    ASSERT_EQ(Enqueue(other, kRequest, 10 + i), 0);
  }
  ASSERT_TRUE(quarnel_test::PumpUntil([&] { return sink.seen.size() == 3 && otherSink.seen.size() == 3; }));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sink.seen[i].reply, kReply);
    EXPECT_EQ(otherSink.seen[i].reply, RegisterReply(2));
    EXPECT_EQ(otherSink.seen[i].id, 10 + i);
  }
}

}  // namespace
