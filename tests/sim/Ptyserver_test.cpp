// The simulator on its pseudo-terminal, driven with hand-made frames:
// delimiting, line settings, busy times and the cable faults.

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Devicesimulator.h"
#include "Rawport.h"

using namespace sim_test;
using std::chrono::milliseconds;

namespace {

constexpr milliseconds kLong{15000};
const Bytes kReadVersion = ReadRegs(4161, 1);
const Bytes kVersionReply = {247, 3, 2, 0, 10};
constexpr size_t kVersionReplyLength = 7;

TDeviceConfig Config(bool lineTiming) {
  TDeviceConfig c = DefaultDeviceConfig();
  c.LineTiming = lineTiming;
  return c;
}

class PtyServer : public ::testing::Test {
 protected:
  void StartWith(const TDeviceConfig& config, const TDeviceFaults& faults = {}) {
    sim = std::make_unique<TDeviceSimulator>(config, faults);
    std::string error;
    ASSERT_TRUE(sim->Start(&error)) << error;
    port = std::make_unique<RawPort>(sim->SlavePath());
    ASSERT_GE(port->fd, 0);
  }
  std::unique_ptr<TDeviceSimulator> sim;
  std::unique_ptr<RawPort> port;
};

TEST_F(PtyServer, AnswersAtLinePaceAndRecordsTheLineSettings) {
  StartWith(Config(true));
  EXPECT_EQ(port->Ask(kReadVersion, kVersionReplyLength), kVersionReply);
  const TDeviceCounters c = sim->Counters();
  ASSERT_FALSE(c.LineSettingsSeen.empty());
  EXPECT_EQ(c.LineSettingsSeen.back(), (TLineSettings{57600, 8, 'N', 2}));
  TLineSettings now;
  ASSERT_TRUE(sim->CurrentLineSettings(&now));
  EXPECT_EQ(now.Describe(), "57600 8N2");
}

TEST_F(PtyServer, RequestsSplitAcrossWritesAreJoined) {
  StartWith(Config(false));
  const Bytes frame = Seal(ReadRegs(4112, 16));
  // The two writes must follow within the frame's silence (1.75 ms). A loaded
  // machine can stop this thread between them for longer; the device then
  // rightly takes the parts for two broken frames, which it counts, and the
  // split is sent again. Parts that are never joined fail every try.
  Bytes reply;
  for (int attempt = 0; attempt < 5 && reply.empty(); ++attempt) {
    const uint64_t badBefore = sim->Counters().BadFrames;
    ASSERT_TRUE(port->Send(Bytes(frame.begin(), frame.begin() + 3)));
    ASSERT_TRUE(port->Send(Bytes(frame.begin() + 3, frame.end())));
    reply = Unseal(port->Receive(37));
    if (reply.empty()) {
      ASSERT_GT(sim->Counters().BadFrames, badBefore) << "no reply, and no frame taken as broken";
    }
  }
  ASSERT_EQ(reply.size(), 35u);
  EXPECT_EQ(reply[3], 0x51);
}

TEST_F(PtyServer, BackToBackRequestsAreAnsweredInTurn) {
  StartWith(Config(false));
  Bytes both = Seal(kReadVersion);
  const Bytes second = Seal(ReadRegs(4129, 1));
  both.insert(both.end(), second.begin(), second.end());
  ASSERT_TRUE(port->Send(both));
  EXPECT_EQ(Unseal(port->Receive(kVersionReplyLength)), kVersionReply);
  EXPECT_EQ(Unseal(port->Receive(7)), (Bytes{247, 3, 2, 0, 1}));
}

TEST_F(PtyServer, OtherLineSettingsAreNoise) {
  StartWith(Config(false));
  RawPort slow(sim->SlavePath(), B9600, false);
  ASSERT_TRUE(slow.Send(Seal(kReadVersion)));
  ASSERT_TRUE(sim->WaitFor([](const TDeviceCounters& c) { return c.LineMismatches >= 1; }, kLong));
  // The same port set right is answered, and nothing of the refused request
  // comes before the reply (it would break the reply's CRC).
  RawPort right(sim->SlavePath());
  EXPECT_EQ(right.Ask(kReadVersion, kVersionReplyLength), kVersionReply);
  // The device counts a reply once it has been written, a moment after the host may have read it.
  ASSERT_TRUE(sim->WaitFor([](const TDeviceCounters& c) { return c.FramesOut >= 1; }, kLong));
  EXPECT_EQ(sim->Counters().FramesOut, 1u);
}

TEST_F(PtyServer, BadCrcAndOtherAddressesAreIgnoredThenServiceGoesOn) {
  StartWith(Config(false));
  Bytes broken = Seal(kReadVersion);
  broken[5] ^= 0x40;
  ASSERT_TRUE(port->Send(broken));
  ASSERT_TRUE(sim->WaitFor([](const TDeviceCounters& c) { return c.BadFrames >= 1; }, kLong));
  ASSERT_TRUE(port->Send(Seal(ReadRegs(4161, 1, 1))));
  ASSERT_TRUE(sim->WaitFor([](const TDeviceCounters& c) { return c.OtherAddress >= 1; }, kLong));
  EXPECT_EQ(port->Ask(kReadVersion, kVersionReplyLength), kVersionReply);
  // The device counts a reply once it has been written, a moment after the host may have read it.
  ASSERT_TRUE(sim->WaitFor([](const TDeviceCounters& c) { return c.FramesOut >= 1; }, kLong));
  EXPECT_EQ(sim->Counters().FramesOut, 1u);
}

TEST_F(PtyServer, GarbageOfUnknownLengthEndsAtTheSilence) {
  StartWith(Config(false));
  ASSERT_TRUE(port->Send({0x00, 0x42, 0x13}));
  ASSERT_TRUE(sim->WaitFor([](const TDeviceCounters& c) { return c.BadFrames >= 1; }, kLong));
  EXPECT_EQ(port->Ask(kReadVersion, kVersionReplyLength), kVersionReply);
}

TEST_F(PtyServer, RequestsWhileAPageIsProgrammedAreIgnored) {
  TDeviceConfig config = Config(true);
  config.PageProgramMs = 60000;  // busy for the rest of the test
  StartWith(config);
  ASSERT_EQ(port->Ask(PageCommand(2, 0, 0, 2), 8).size(), 6u);
  ASSERT_TRUE(port->Send(Seal(kReadVersion)));
  EXPECT_TRUE(sim->WaitFor([](const TDeviceCounters& c) { return c.IgnoredWhileBusy >= 8; }, kLong));
  // A second request, after a silence, is a second one lost.
  std::this_thread::sleep_for(milliseconds(20));
  ASSERT_TRUE(port->Send(Seal(kReadVersion)));
  EXPECT_TRUE(sim->WaitFor([](const TDeviceCounters& c) { return c.IgnoredWhileBusy >= 16; }, kLong));
  EXPECT_EQ(sim->Counters().RequestsLostWhileBusy, 2u);
  EXPECT_EQ(sim->Counters().FramesIn, 1u);
}

TEST_F(PtyServer, WithAnswerAfterBusyARequestSentWhileProgrammingIsAnsweredWhenDone) {
  TDeviceConfig config = Config(true);
  config.PageProgramMs = 300;
  config.AnswerAfterBusy = true;
  StartWith(config);
  ASSERT_EQ(port->Ask(PageCommand(2, 0, 0, 2), 8).size(), 6u);
  const auto acknowledged = std::chrono::steady_clock::now();
  EXPECT_EQ(port->Ask(kReadVersion, kVersionReplyLength), kVersionReply);
  // Not before the page is done: the reply waited for the programming (the
  // margin covers the moment between the acknowledgement and our reading it).
  EXPECT_GE(std::chrono::steady_clock::now() - acknowledged, milliseconds(250));
  EXPECT_EQ(sim->Counters().IgnoredWhileBusy, 0u);
  EXPECT_EQ(sim->Counters().RequestsLostWhileBusy, 0u);
}

// --- The erase-all command: the flash only, then a silence while it erases.

struct EraseCase {
  const char* name;
  bool lineTiming;
  bool answerAfterBusy;
};

std::ostream& operator<<(std::ostream& os, const EraseCase& c) { return os << c.name; }

class PtyErase : public PtyServer, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(PtyErase, TheDeviceErasesTheFlashOnlyAndHearsNothingMeanwhile) {
  const EraseCase& p = GetParam();
  TDeviceConfig config = Config(p.lineTiming);
  config.EraseMs = 800;
  config.AnswerAfterBusy = p.answerAfterBusy;
  StartWith(config);
  sim->WithModel([](TDeviceModel& m) {
    std::fill(m.MutableFlash().begin(), m.MutableFlash().end(), 0x00);
    std::fill(m.MutableEeprom().begin(), m.MutableEeprom().end(), 0x00);
  });
  ASSERT_EQ(port->Ask(WriteRegs(20558, {32}), 8), (Bytes{247, 16, 0x50, 0x4E, 0, 1}));
  const auto acknowledged = std::chrono::steady_clock::now();
  if (!p.answerAfterBusy) {
    // A request while the device erases is lost.
    ASSERT_TRUE(port->Send(Seal(kReadVersion)));
    EXPECT_TRUE(sim->WaitFor([](const TDeviceCounters& c) { return c.IgnoredWhileBusy >= 8; }, kLong));
  }
  // Asked again and again until it answers; a device that keeps requests
  // answers the first one once the erase is over.
  Bytes reply;
  while (reply.empty() && std::chrono::steady_clock::now() - acknowledged < kLong)
    reply = port->Ask(kReadVersion, kVersionReplyLength, milliseconds(p.answerAfterBusy ? 10000 : 200));
  EXPECT_EQ(reply, kVersionReply);
  // Not before the erase is over (the margin covers the moment between the
  // acknowledgement and our reading it).
  EXPECT_GE(std::chrono::steady_clock::now() - acknowledged, milliseconds(700));
  EXPECT_EQ(sim->Flash(), Bytes(config.Flash.SizeBytes(), 0xFF));
  EXPECT_EQ(sim->Eeprom(), Bytes(config.Eeprom.SizeBytes(), 0x00));
  EXPECT_EQ(sim->Counters().FlashErases, 1u);
}

INSTANTIATE_TEST_SUITE_P(Lines, PtyErase,
                         ::testing::Values(EraseCase{"TimedLine", true, false}, EraseCase{"InstantLine", false, false},
                                           EraseCase{"KeepsRequests", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Cable and device faults, switched while the device runs.

struct FaultCase {
  const char* name;
  void (*set)(TDeviceFaults&);
  void (*check)(RawPort& port, TDeviceSimulator& sim);
};

std::ostream& operator<<(std::ostream& os, const FaultCase& c) { return os << c.name; }

class PtyFaults : public PtyServer, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(PtyFaults, BehaveAsSwitched) {
  StartWith(Config(false));
  // Healthy first: the fault is switched on a running device.
  ASSERT_EQ(port->Ask(kReadVersion, kVersionReplyLength), kVersionReply);
  sim->UpdateFaults(GetParam().set);
  GetParam().check(*port, *sim);
}

const FaultCase kFaults[] = {
    {"never_answer", [](TDeviceFaults& f) { f.NeverAnswer = true; },
     [](RawPort& port, TDeviceSimulator& sim) {
       ASSERT_TRUE(port.Send(Seal(kReadVersion)));
       ASSERT_TRUE(sim.WaitFor([](const TDeviceCounters& c) { return c.DroppedRequests >= 1; }, kLong));
       sim.UpdateFaults([](TDeviceFaults& f) { f.NeverAnswer = false; });
       EXPECT_EQ(port.Ask(kReadVersion, kVersionReplyLength), kVersionReply);  // nothing stale before it
     }},
    {"drop_every_second", [](TDeviceFaults& f) { f.DropEveryNthRequest = 2; },
     [](RawPort& port, TDeviceSimulator& sim) {
       // The healthy request was the first; this second one is dropped, the third answered.
       ASSERT_TRUE(port.Send(Seal(ReadRegs(4129, 1))));
       ASSERT_TRUE(sim.WaitFor([](const TDeviceCounters& c) { return c.DroppedRequests >= 1; }, kLong));
       EXPECT_EQ(port.Ask(kReadVersion, kVersionReplyLength), kVersionReply);
     }},
    {"corrupt_every_reply", [](TDeviceFaults& f) { f.CorruptEveryNthReply = 1; },
     [](RawPort& port, TDeviceSimulator&) {
       ASSERT_TRUE(port.Send(Seal(kReadVersion)));
       const Bytes got = port.Receive(kVersionReplyLength);
       ASSERT_EQ(got.size(), kVersionReplyLength);
       EXPECT_TRUE(Unseal(got).empty());
       EXPECT_EQ(Bytes(got.begin(), got.begin() + 5), kVersionReply);
     }},
    {"garbage_before_reply", [](TDeviceFaults& f) { f.GarbageBytesBeforeReply = 3; },
     [](RawPort& port, TDeviceSimulator&) {
       ASSERT_TRUE(port.Send(Seal(kReadVersion)));
       const Bytes got = port.Receive(3 + kVersionReplyLength);
       ASSERT_EQ(got.size(), 3 + kVersionReplyLength);
       EXPECT_EQ(Unseal(Bytes(got.begin() + 3, got.end())), kVersionReply);
     }},
    {"reply_in_two_bursts", [](TDeviceFaults& f) { f.SplitReplyGapMs = 50; },
     [](RawPort& port, TDeviceSimulator&) {
       ASSERT_TRUE(port.Send(Seal(ReadRegs(4112, 16))));
       const Bytes got = Unseal(port.Receive(37));
       ASSERT_EQ(got.size(), 35u);
       EXPECT_EQ(got[34], 0x18);
     }},
    {"answer_late", [](TDeviceFaults& f) { f.AnswerLateMs = 300; },
     [](RawPort& port, TDeviceSimulator&) {
       const auto sent = std::chrono::steady_clock::now();
       EXPECT_EQ(port.Ask(kReadVersion, kVersionReplyLength), kVersionReply);
       // A late reply cannot come early, however slow the machine.
       EXPECT_GE(std::chrono::steady_clock::now() - sent, milliseconds(300));
     }},
    {"hang_up_after_a_page", [](TDeviceFaults& f) { f.HangUpAfterPages = 1; },
     [](RawPort& port, TDeviceSimulator& sim) {
       EXPECT_EQ(port.Ask(PageCommand(2, 0, 0, 2), 8).size(), 6u);  // acknowledged, then the line drops
       EXPECT_TRUE(sim.WaitFor([](const TDeviceCounters& c) { return c.HungUp; }, kLong));
       EXPECT_TRUE(sim.HungUp());
       port.Receive(1, milliseconds(2000));
       EXPECT_TRUE(port.hungUp);
     }},
    {"reset_while_programming",
     [](TDeviceFaults& f) {
       f.ResetAfterPages = 1;
       f.ResetSilenceMs = 500;
     },
     [](RawPort& port, TDeviceSimulator& sim) {
       ASSERT_TRUE(port.Send(Seal(PageCommand(2, 0, 0, 2))));
       ASSERT_TRUE(sim.WaitFor([](const TDeviceCounters& c) { return c.Resets >= 1; }, kLong));
       // Back after the silence, in a bootloader that reports itself not yet running.
       Bytes flag;
       const auto end = std::chrono::steady_clock::now() + kLong;
       while (flag.empty() && std::chrono::steady_clock::now() < end)
         flag = port.Ask(ReadRegs(4129, 1), 7, milliseconds(50));
       ASSERT_EQ(flag.size(), 5u);
       EXPECT_EQ(flag[4], 0);
       EXPECT_EQ(sim.ResultValue(0), 0);
       while (flag.size() == 5 && flag[4] == 0 && std::chrono::steady_clock::now() < end)
         flag = port.Ask(ReadRegs(4129, 1), 7);
       EXPECT_EQ(flag, (Bytes{247, 3, 2, 0, 1}));
     }},
};

INSTANTIATE_TEST_SUITE_P(Faults, PtyFaults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PtyServer, StopsPromptlyWhileAReplyIsHeldBack) {
  TDeviceFaults late;
  late.AnswerLateMs = 600000;
  StartWith(Config(false), late);
  ASSERT_TRUE(port->Send(Seal(kReadVersion)));
  ASSERT_TRUE(sim->WaitFor([](const TDeviceCounters& c) { return c.FramesIn >= 1; }, kLong));
  sim->Stop();  // would take ten minutes if the wait were not interruptible
  EXPECT_EQ(sim->Counters().FramesOut, 0u);
}

TEST_F(PtyServer, ClearsAnExclusiveMarkNoHostsLockBacksAndStillServes) {
  // What a host killed while it held the port leaves behind: the terminal
  // marked exclusive, and no lock on it any more.
  sim = std::make_unique<TDeviceSimulator>(Config(false));
  std::mutex m;
  std::condition_variable cv;
  bool released = false;
  sim->SetTrace([&](const TTraceEvent& e) {
    if (e.Note != "port released by a host that ended") return;
    std::lock_guard<std::mutex> lock(m);
    released = true;
    cv.notify_all();
  });
  std::string error;
  ASSERT_TRUE(sim->Start(&error)) << error;
  port = std::make_unique<RawPort>(sim->SlavePath());
  ASSERT_GE(port->fd, 0);
  ASSERT_EQ(::flock(port->fd, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(::ioctl(port->fd, TIOCEXCL), 0);
  EXPECT_EQ(port->Ask(kReadVersion, kVersionReplyLength), kVersionReply);  // a live host is served
  ASSERT_EQ(::flock(port->fd, LOCK_UN), 0);
  {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, kLong, [&] { return released; }));
  }
  int exclusive = 1;
  ASSERT_EQ(::ioctl(port->fd, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  EXPECT_EQ(port->Ask(kReadVersion, kVersionReplyLength), kVersionReply);
}

}  // namespace
