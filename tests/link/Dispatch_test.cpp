// Completed transactions reach the clients on the owning thread, in order.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Linkharness.h"
#include "Plainmessageloop.h"

using namespace link_test;
using namespace std::chrono_literals;
using quarnel_test::PeerAction;

namespace {

const Bytes kReply = RegisterReply(0x2A);

TEST_F(LinkOnPty, ThreeTransactionsOfTwoClientsInQueueOrderOfferedToBoth) {
  // Frames cut by the silence after them, as a device on a real line does.
  StartPeer([](const Bytes& r, int) { return PeerAction::Reply(RegisterReply(r.size() > 3 ? r[3] : 0)); }, {});
  std::vector<std::string> log;
  RecordingSink a("a", &log), b("b", &log);
  MakeLink();
  link->UnregisterClient(&sink);
  link->RegisterClient(&a);
  link->RegisterClient(&b);
  link->OnFrameReceive = [&](TComponent* sender, const uint8_t* data) {
    ASSERT_EQ(sender, link.get());
    log.push_back("frame:" + std::to_string(data[4]));  // the value byte of the reply
  };
  ASSERT_EQ(Enqueue(*link, ReadRegisters(1, 1), 1), 0);  // client a
  ASSERT_EQ(Enqueue(*link, ReadRegisters(2, 1), 2), 0);  // client b
  ASSERT_EQ(Enqueue(*link, ReadRegisters(3, 1), 3), 0);  // client a
  ASSERT_TRUE(quarnel_test::PumpUntil([&] { return b.seen.size() >= 3; }));
  // The frame event comes first, then every client in registration order.
  EXPECT_EQ(log, (std::vector<std::string>{"frame:1", "a:1", "b:1", "frame:2", "a:2", "b:2", "frame:3", "a:3", "b:3"}));
  for (const auto& o : a.seen) EXPECT_EQ(o.status, tsOk);
}

TEST_F(LinkOnPty, SilentTransactionIsStillDispatchedWithAnEmptyBlock) {
  StartPeer([](const Bytes&, int) { return PeerAction::Silence(); });
  MakeLink();
  link->SetMaxRetries(1);
  const uint8_t* data = nullptr;
  bool called = false;
  link->OnFrameReceive = [&](TComponent*, const uint8_t* d) {
    called = true;
    data = d;
  };
  ASSERT_EQ(Enqueue(*link, ReadRegisters(1, 1), 1), 0);
  ASSERT_TRUE(WaitForCompletions(1));
  EXPECT_TRUE(called);
  EXPECT_NE(data, nullptr);
  EXPECT_TRUE(sink.seen[0].reply.empty());
  EXPECT_EQ(sink.seen[0].status, tsNoReply);
  EXPECT_EQ(sink.seen[0].attempts, 1);
}

TEST_F(LinkOnPty, HandlersMayQueueTheNextRequestAtOnce) {
  StartPeer([](const Bytes&, int) { return PeerAction::Reply(kReply); });
  MakeLink();
  link->OnFrameReceive = [&](TComponent*, const uint8_t*) {
    if (sink.seen.size() < 3) {
      EXPECT_EQ(Enqueue(*link, ReadRegisters(9, 1), 100), 0);
    }
  };
  ASSERT_EQ(Enqueue(*link, ReadRegisters(9, 1), 100), 0);
  ASSERT_TRUE(WaitForCompletions(4));
  for (const auto& o : sink.seen) EXPECT_EQ(o.status, tsOk);
}

// A completed record as the worker leaves it: the link owns the request.
TModbusTransaction Completed(int32_t id, const Bytes& reply) {
  static Bytes buffer;
  buffer = reply;
  TModbusTransaction t;
  t.Request = new uint8_t[2]{0xF7, 0x03};
  t.RequestLength = 2;
  t.Reply = buffer.data();
  t.ReplyLength = static_cast<uint16_t>(buffer.size());
  t.Info.TransactionId = id;
  t.Info.Status = tsOk;
  return t;
}

TEST(Dispatch, OnlyMessage1025DispatchesAndAnEmptyQueueIsNoError) {
  TModbusConnection link(nullptr);
  RecordingSink sink;
  link.RegisterClient(&sink);
  TMessage empty;
  empty.Msg = WM_COMPLETION;
  link.WindowMethod(empty);  // nothing queued: consumed quietly
  TModbusTransaction t = Completed(5, kReply);
  ASSERT_EQ(link.EnqueueRxTransaction(&t), 0);
  for (uint32_t other : {0u, WM_USER, WM_COMPLETION + 1, 0xFFFFu}) {
    TMessage m;
    m.Msg = other;
    link.WindowMethod(m);
  }
  EXPECT_TRUE(sink.seen.empty());
  TMessage m;
  m.Msg = WM_COMPLETION;
  link.WindowMethod(m);
  ASSERT_EQ(sink.seen.size(), 1u);
  EXPECT_EQ(sink.seen[0].id, 5);
  EXPECT_EQ(sink.seen[0].reply, kReply);
}

TEST(Dispatch, DiscardReleasesCompletedWithoutDispatch) {
  TModbusConnection link(nullptr);
  RecordingSink sink;
  link.RegisterClient(&sink);
  for (int i = 0; i < 3; ++i) {
    TModbusTransaction t = Completed(i, kReply);
    link.EnqueueRxTransaction(&t);
  }
  link.DiscardRxTransactions();
  TModbusTransaction out;
  EXPECT_EQ(link.PopRxTransaction(&out), -3);
  TModbusTransaction t = Completed(9, kReply);
  link.EnqueueRxTransaction(&t);  // left for the destructor (ASan checks)
  EXPECT_TRUE(sink.seen.empty());
}

TEST(Dispatch, ProcessRemoteTransactionOffersToEveryClient) {
  TModbusConnection link(nullptr);
  RecordingSink a, b;
  link.RegisterClient(&a);
  link.RegisterClient(&b);
  TModbusTransaction t;
  t.Info.TransactionId = 42;
  link.ProcessRemoteTransaction(t);
  ASSERT_EQ(a.seen.size(), 1u);
  ASSERT_EQ(b.seen.size(), 1u);
  EXPECT_EQ(b.seen[0].id, 42);
}

TEST_F(LinkOnPty, RemoteTransactionTakesTheOldestUnsentAndOwnsIt) {
  // Not loaded: no worker, so the queue stays as the test leaves it.
  link = std::make_unique<TModbusConnection>(nullptr);
  link->Open();
  EXPECT_EQ(link->RemoteTransaction(), -3);
  EXPECT_EQ(link->RemoteSlot().Request, nullptr);
  ASSERT_EQ(Enqueue(*link, ReadRegisters(1, 1), 1), 0);
  ASSERT_EQ(Enqueue(*link, ReadRegisters(2, 1), 2), 0);
  ASSERT_EQ(link->RemoteTransaction(), 0);
  EXPECT_EQ(link->RemoteSlot().Info.TransactionId, 1);
  EXPECT_EQ(Bytes(link->RemoteSlot().Request, link->RemoteSlot().Request + 8), ReadRegisters(1, 1));
  EXPECT_EQ(link->CountPendingTransactions(nullptr), 1);
  ASSERT_EQ(link->RemoteTransaction(), 0);  // the first one is released (ASan checks)
  EXPECT_EQ(link->RemoteSlot().Info.TransactionId, 2);
  EXPECT_EQ(link->RemoteTransaction(), -3);
  EXPECT_EQ(link->RemoteSlot().Info.TransactionId, 2) << "an empty take leaves the slot";
  link->Close();
  EXPECT_EQ(link->RemoteTransaction(), -2);
}

TEST(PlainLoop, PostedFromAnotherThreadRunsOnTheOwningThread) {
  std::thread::id ranOn;
  int ran = 0;
  auto window = PlainMessageLoop::Allocate([&](TMessage& m) {
    ranOn = std::this_thread::get_id();
    ran += static_cast<int>(m.WParam);
  });
  std::thread poster([&] { window->PostMessage(WM_COMPLETION, 5, 0); });
  poster.join();
  ASSERT_TRUE(quarnel_test::PumpUntil([&] { return ran == 5; }));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(PlainLoop, DestroyedWindowDropsItsQueuedMessages) {
  int kept = 0, dropped = 0;
  auto keep = PlainMessageLoop::Allocate([&](TMessage&) { ++kept; });
  auto drop = PlainMessageLoop::Allocate([&](TMessage&) { ++dropped; });
  drop->PostMessage(WM_COMPLETION, 0, 0);
  keep->PostMessage(WM_COMPLETION, 0, 0);
  drop->PostMessage(WM_COMPLETION, 0, 0);
  drop.reset();
  PlainMessageLoop::ProcessMessages(std::chrono::milliseconds(50));
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(dropped, 0);
}

TEST(PlainLoop, AHandlerThatDestroysAnotherWindowSkipsItsMessages) {
  std::unique_ptr<THiddenWindow> victim;
  bool victimRan = false;
  auto killer = PlainMessageLoop::Allocate([&](TMessage&) { victim.reset(); });
  victim = PlainMessageLoop::Allocate([&](TMessage&) { victimRan = true; });
  killer->PostMessage(1, 0, 0);
  victim->PostMessage(1, 0, 0);
  PlainMessageLoop::ProcessMessages(std::chrono::milliseconds(50));
  EXPECT_FALSE(victimRan);
}

TEST(WindowFactory, InstalledFactoryMakesTheWindowsAndNullRestoresThePlainLoop) {
  bool used = false;
  SetAllocateHWnd([&](TWndMethod method) {
    used = true;
    return PlainMessageLoop::Allocate(std::move(method));
  });
  auto w = AllocateHWnd([](TMessage&) {});
  EXPECT_TRUE(used);
  SetAllocateHWnd(nullptr);
  used = false;
  int ran = 0;
  auto plain = AllocateHWnd([&](TMessage&) { ++ran; });
  EXPECT_FALSE(used);
  plain->PostMessage(WM_COMPLETION, 0, 0);
  EXPECT_TRUE(quarnel_test::PumpUntil([&] { return ran == 1; }));
}

}  // namespace
