// The moves of the main window's run between its phases, against the
// simulated device: every move the table in Formstate.h allows is made by
// some run here, and the fixture checks in every test that no run makes a
// move the table lacks.

#include <QTimer>
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Appfixture.h"

namespace {

using P = TRunPhase;
using TMove = std::pair<TRunPhase, TRunPhase>;

enum class TContent { Both, FlashOnly, BlankFlash, EepromOnly };
enum class TDuringQuestion { Nothing, PressWrite, PressVerify };

struct PhaseCase {
  const char* Name;
  TContent Content = TContent::Both;
  bool EraseFirst = false;
  bool EraseAlone = false;  // the erase step as a run of its own, no write
  bool Paced = false;       // a timed line ended fast: the poll waits for a device that loses polls
  TDeviceFaults Faults = {};
  std::optional<TRunPhase> HaltAt = std::nullopt;  // a front end's time limit, as the run enters this phase
  TDuringQuestion DuringQuestion = TDuringQuestion::Nothing;
  bool AgainAfterTheEnd = false;  // Write, then the hidden Verify, once the run has ended
  std::vector<TMove> Moves = {};  // made by this run, among others
};

void PrintTo(const PhaseCase& c, std::ostream* os) { *os << c.Name; }

THexContent ContentOf(TContent c) {
  switch (c) {
    case TContent::Both: return {{0x0000, Pattern(600, 1)}, {kEepromBase, Pattern(40, 7)}};
    case TContent::FlashOnly: return {{0x0000, Pattern(600, 1)}};
    case TContent::BlankFlash: return {{0x0000, std::vector<uint8_t>(64, 0xFF)}, {kEepromBase, Pattern(8, 7)}};
    case TContent::EepromOnly: return {{kEepromBase, Pattern(8, 7)}};
  }
  return {};
}

TDeviceFaults Bootloader11() {
  TDeviceFaults f;
  f.BootloaderVersion = 11;
  return f;
}

TDeviceFaults PagesTooLarge() {
  TDeviceFaults f;
  f.ReportedPageSize[0] = 16386;
  return f;
}

class RunPhaseTest : public AppFixture, public ::testing::WithParamInterface<PhaseCase> {
 protected:
  bool Made(const TMove& move) const {
    return std::any_of(PhaseMoves.begin(), PhaseMoves.end(),
                       [&](const TRunPhaseMove& m) { return m.From == move.first && m.To == move.second; });
  }
};

TEST_P(RunPhaseTest, MakesTheMovesOfItsRun) {
  const PhaseCase& c = GetParam();
  TDeviceConfig config = SmallDevice();
  if (c.Paced) {
    // Pages that take the device a while, and polls it drops meanwhile.
    config.LineTiming = true;
    config.PageProgramMs = 40;
  }
  StartDevice(config, c.Faults);
  WriteSetup(WriteHexFile("firmware.hex", ContentOf(c.Content)));
  if (c.EraseAlone) StartUpdateAnswer = TModalResult::mrNo;
  RunApplicationAnswer = TModalResult::mrNo;
  CreateForms();
  Main().SetEraseFirst(c.EraseFirst);
  if (c.Paced) {
    Main().ModbusConnection1()->SetFastReplyEnd(true);
    Main().SetPollAtOnce(true);
  }
  bool pressed = false;
  const auto answer = MainView.Answer;
  MainView.Answer = [&](const TRecordedMessage& m) {
    if (m.Id == TMessageId::RunApplicationQuestion && !pressed && c.DuringQuestion != TDuringQuestion::Nothing) {
      pressed = true;
      if (c.DuringQuestion == TDuringQuestion::PressWrite)
        Main().ButtonWriteClick();
      else
        Main().VerifyClick();
    }
    return answer(m);
  };
  bool halted = false;
  QObject::connect(&Main(), &TMainForm::RunPhaseMoved, [&](TRunPhase, TRunPhase to) {
    if (!c.HaltAt || to != *c.HaltAt || halted) return;
    halted = true;
    // After the handler that moved it, as the time limit's timer comes.
    QTimer::singleShot(0, &Main(), [this] { Main().HaltRun(TRunOutcome::TimedOut); });
  });

  ConnectAndWaitAccepted();
  if (c.EraseAlone) Main().EraseRun();
  // A halt as Write's reads go out may end the run before the window is
  // seen connected.
  ASSERT_TRUE(WaitUntil([&] { return !Outcomes.empty(); }, 60000));
  if (c.DuringQuestion != TDuringQuestion::Nothing) {
    ASSERT_TRUE(WaitUntil([&] { return Outcomes.size() >= 2; }, 60000));
  }
  if (c.HaltAt) {
    EXPECT_EQ(Outcomes.back(), TRunOutcome::TimedOut);
  }
  if (c.AgainAfterTheEnd) {
    Main().ButtonWriteClick();
    ASSERT_TRUE(WaitRunEnded());
    Main().VerifyClick();
    ASSERT_TRUE(WaitRunEnded());
  }
  for (const TMove& m : c.Moves)
    EXPECT_TRUE(Made(m)) << "no move from " << RunPhaseName(m.first) << " to " << RunPhaseName(m.second);
}

const std::vector<PhaseCase>& Cases() {
  static const std::vector<PhaseCase> cases = {
      {.Name = "FullRun",
       .Moves = {{P::Idle, P::Requested},
                 {P::Requested, P::Step},
                 // The board's identification before the first page and after the last step.
                 {P::Step, P::Identify},
                 {P::Identify, P::Step},
                 {P::Step, P::Transfer},
                 {P::Transfer, P::Command},
                 {P::Command, P::Poll},
                 {P::Poll, P::Transfer},
                 {P::Poll, P::Result},
                 {P::Result, P::Step},
                 {P::Command, P::Transfer},
                 {P::Command, P::Result},
                 {P::Result, P::Identify},
                 {P::Identify, P::Report},
                 {P::Report, P::Ended}}},
      // The EEPROM steps are skipped: the next step, then the last identification, start from a skipped step.
      {.Name = "FlashOnly", .Content = TContent::FlashOnly, .Moves = {{P::Step, P::Step}, {P::Step, P::Identify}}},
      {.Name = "ErasedFirst",
       .EraseFirst = true,
       .Moves = {{P::Step, P::Erase}, {P::Erase, P::EraseWait}, {P::EraseWait, P::Transfer}}},
      // Blank data in flash: the step goes from the erase straight to its result.
      {.Name = "ErasedFirstBlankFlash",
       .Content = TContent::BlankFlash,
       .EraseFirst = true,
       .Moves = {{P::EraseWait, P::Result}, {P::Step, P::Result}}},
      // No flash data: the flash write step is skipped once the flash is erased.
      {.Name = "ErasedFirstEepromOnly",
       .Content = TContent::EepromOnly,
       .EraseFirst = true,
       .Moves = {{P::EraseWait, P::Step}}},
      {.Name = "EraseAlone", .EraseAlone = true, .Moves = {{P::Idle, P::Step}, {P::EraseWait, P::Ended}}},
      {.Name = "Paced",
       .Content = TContent::FlashOnly,
       .Paced = true,
       .Moves = {{P::Command, P::Pace}, {P::Pace, P::Poll}}},
      {.Name = "BootloaderRefused", .Faults = Bootloader11(), .Moves = {{P::Requested, P::Ended}}},
      // Refused before any image of the section is made.
      {.Name = "SectionTooLarge", .Faults = PagesTooLarge(), .Moves = {{P::Step, P::Ended}}},
      // The time limit while Write's reads are out: the front end hears the run end.
      {.Name = "HaltedRequested", .HaltAt = P::Requested, .Moves = {{P::Requested, P::Ended}}},
      {.Name = "HaltedIdentify", .HaltAt = P::Identify, .Moves = {{P::Identify, P::Ended}}},
      {.Name = "HaltedTransfer", .HaltAt = P::Transfer, .Moves = {{P::Transfer, P::Ended}}},
      {.Name = "HaltedCommand", .HaltAt = P::Command, .Moves = {{P::Command, P::Ended}}},
      {.Name = "HaltedPoll", .HaltAt = P::Poll, .Moves = {{P::Poll, P::Ended}}},
      {.Name = "HaltedResult", .HaltAt = P::Result, .Moves = {{P::Result, P::Ended}}},
      {.Name = "HaltedErase", .EraseFirst = true, .HaltAt = P::Erase, .Moves = {{P::Erase, P::Ended}}},
      {.Name = "HaltedEraseWait", .EraseFirst = true, .HaltAt = P::EraseWait, .Moves = {{P::EraseWait, P::Ended}}},
      {.Name = "HaltedPace",
       .Content = TContent::FlashOnly,
       .Paced = true,
       .HaltAt = P::Pace,
       .Moves = {{P::Pace, P::Ended}}},
      {.Name = "WriteDuringTheQuestion",
       .Content = TContent::FlashOnly,
       .DuringQuestion = TDuringQuestion::PressWrite,
       .Moves = {{P::Report, P::Requested}}},
      {.Name = "VerifyDuringTheQuestion",
       .Content = TContent::FlashOnly,
       .DuringQuestion = TDuringQuestion::PressVerify,
       .Moves = {{P::Report, P::Step}}},
      {.Name = "AgainAfterTheEnd",
       .Content = TContent::FlashOnly,
       .AgainAfterTheEnd = true,
       .Moves = {{P::Ended, P::Requested}, {P::Ended, P::Step}}},
  };
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Runs, RunPhaseTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

class RunEndTest : public AppFixture {};

// Write is pressed and the device goes silent before its reads are answered:
// the run that was asked for ends, and the front ends hear of it.
TEST_F(RunEndTest, ADeviceLostWhileWritesReadsAreOutEndsTheRun) {
  StartDevice();
  WriteSetup(WriteHexFile("firmware.hex", ContentOf(TContent::FlashOnly)));
  StartUpdateAnswer = TModalResult::mrNo;
  CreateForms();
  ConnectAndWaitAccepted();
  TDeviceFaults silent;
  silent.NeverAnswer = true;
  Device->SetFaults(silent);
  Main().ButtonWriteClick();
  ASSERT_TRUE(WaitRunEnded(30000));
  EXPECT_EQ(Outcomes, std::vector<TRunOutcome>{TRunOutcome::DeviceLost});
  EXPECT_TRUE(MainView.HasMessage(TMessageId::DeviceNotRespond));
  EXPECT_EQ(Main().GetState(), csDisconnected);
  EXPECT_EQ(Device->Counters().PagesProgrammed, 0u);
}

// The runs above make every move the table allows: none is left untried,
// and none is listed that no run makes.
TEST(RunPhaseTable, EveryMoveIsMadeBySomeRun) {
  std::set<TMove> made;
  for (const PhaseCase& c : Cases()) made.insert(c.Moves.begin(), c.Moves.end());
  std::set<TMove> allowed;
  for (const TRunPhaseMove& m : kRunPhaseMoves) allowed.insert({m.From, m.To});
  for (const TMove& m : allowed)
    EXPECT_TRUE(made.count(m)) << "no run moves from " << RunPhaseName(m.first) << " to " << RunPhaseName(m.second);
  for (const TMove& m : made)
    EXPECT_TRUE(allowed.count(m)) << "the table lacks " << RunPhaseName(m.first) << " to " << RunPhaseName(m.second);
}

}  // namespace
