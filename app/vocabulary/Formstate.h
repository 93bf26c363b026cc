#pragma once
// States of the main window's connection and of its programming run.

#include <QString>

enum TConnectionState {
  csDisconnected,   // link closed, or device lost
  csConnecting,     // link open, device not yet accepted
  csConnected,      // device accepted, its bootloader running
  csAbortByUser,    // operator closed the link; lasts one status tick
  csUnknownDevice,  // identification rejected, link stays open
};

enum TProgramMode { pmIdle, pmWrite, pmVerify };

// Where a programming run stands. FStep and FMode say which of the four
// steps runs; the phase says what the run waits for. Each event moves it:
//
//   Idle      no run since the window opened
//             -> Requested: Write is pressed; -> Step: Verify is pressed
//   Requested Write was pressed and the device data are read afresh; Write is
//             disabled, and a second press meanwhile starts nothing
//             -> Step: the bootloader check passes; -> Ended: it refuses, the
//             connection goes, or the front end halts the run
//   Step      a step begins: the result registers are cleared, the section loaded
//             -> Transfer: a page to send; -> Result: no page left;
//             -> Step (the next step) or Identify: the section is skipped ("SKIP");
//             -> Erase: the flash write step of a run that erases first;
//             -> Identify: the run is about to send its first page
//   Identify  the board's identification is read again, before the first page
//             and after the last step: a board swapped since it was accepted
//             must not be written, nor recorded as the one accepted
//             -> Step: the same board, the first step begins; -> Report: the
//             same board after the last step; -> Ended: another board
//   Erase     the erase-all command awaits its acknowledgement (also in a run
//             that only erases, started from Idle or Ended)
//             -> EraseWait: acknowledged
//   EraseWait the device erases and does not answer: the result register is
//             polled until it answers again, within a bound
//             -> Transfer, Result or Step as after Step: the flash write step
//             goes on; -> Ended: a run that only erases
//   Transfer  a page's file records are on their way
//             -> Command: the transfer is acknowledged
//   Command   the page command awaits its acknowledgement
//             -> Poll: command 2 acknowledged; -> Pace: the same, when the link
//             ends replies fast and the device has been seen to lose polls;
//             -> Transfer or Result: command 4 acknowledged
//   Pace      the poll waits out the delay learned from the device (Pollpacing.h)
//             -> Poll: the delay is over
//   Poll      after command 2, the result register is polled (the answer paces the pages)
//             -> Transfer: the next page; -> Result: no page left
//   Result    the step's result (the result registers) is read
//             -> Step: the next step; -> Identify: the last step
//   Report    the final report and its question are shown
//             -> Ended
//   Ended     the run is over, by its report or cut short by AbortRun from
//             Requested or any phase from Step to Result
//             -> Requested or Step: the next run
//
// Write pressed or Verify started again while the success question is open
// moves Report on to Requested or Step; the run whose report it was still
// ends (RunEnded) when the question is answered.
enum class TRunPhase {
  Idle,
  Requested,
  Step,
  Identify,
  Erase,
  EraseWait,
  Transfer,
  Command,
  Pace,
  Poll,
  Result,
  Report,
  Ended
};

struct TRunPhaseMove {
  TRunPhase From;
  TRunPhase To;
};

// Every move the table above allows; the main window makes no other (one
// that is not here is a programming error).
inline constexpr TRunPhaseMove kRunPhaseMoves[] = {
    {TRunPhase::Idle, TRunPhase::Requested},     {TRunPhase::Idle, TRunPhase::Step},
    {TRunPhase::Requested, TRunPhase::Step},     {TRunPhase::Requested, TRunPhase::Ended},
    {TRunPhase::Step, TRunPhase::Transfer},      {TRunPhase::Step, TRunPhase::Result},
    {TRunPhase::Step, TRunPhase::Step},
    {TRunPhase::Step, TRunPhase::Erase},         {TRunPhase::Step, TRunPhase::Ended},
    {TRunPhase::Step, TRunPhase::Identify},      {TRunPhase::Identify, TRunPhase::Step},
    {TRunPhase::Identify, TRunPhase::Report},    {TRunPhase::Identify, TRunPhase::Ended},
    {TRunPhase::Result, TRunPhase::Identify},
    {TRunPhase::Erase, TRunPhase::EraseWait},    {TRunPhase::Erase, TRunPhase::Ended},
    {TRunPhase::EraseWait, TRunPhase::Transfer}, {TRunPhase::EraseWait, TRunPhase::Result},
    {TRunPhase::EraseWait, TRunPhase::Step},     {TRunPhase::EraseWait, TRunPhase::Ended},
    {TRunPhase::Transfer, TRunPhase::Command},   {TRunPhase::Transfer, TRunPhase::Ended},
    {TRunPhase::Command, TRunPhase::Poll},       {TRunPhase::Command, TRunPhase::Pace},
    {TRunPhase::Command, TRunPhase::Transfer},   {TRunPhase::Command, TRunPhase::Result},
    {TRunPhase::Command, TRunPhase::Ended},      {TRunPhase::Pace, TRunPhase::Poll},
    {TRunPhase::Pace, TRunPhase::Ended},         {TRunPhase::Poll, TRunPhase::Transfer},
    {TRunPhase::Poll, TRunPhase::Result},        {TRunPhase::Poll, TRunPhase::Ended},
    {TRunPhase::Result, TRunPhase::Step},
    {TRunPhase::Result, TRunPhase::Ended},       {TRunPhase::Report, TRunPhase::Ended},
    {TRunPhase::Report, TRunPhase::Requested},   {TRunPhase::Report, TRunPhase::Step},
    {TRunPhase::Ended, TRunPhase::Requested},    {TRunPhase::Ended, TRunPhase::Step},
};

constexpr bool IsRunPhaseMove(TRunPhase from, TRunPhase to) {
  for (const TRunPhaseMove& m : kRunPhaseMoves)
    if (m.From == from && m.To == to) return true;
  return false;
}

// "Idle", "Requested", ...: for the log line of a move the table lacks, and for tests.
const char* RunPhaseName(TRunPhase phase);

// What a run cut short leaves of the window, besides its message.
enum class TRunEndView {
  Keep,             // nothing changes (the connection is gone already)
  Restore,          // the File menu comes back, and Write while the device is connected
  ResetView,        // ResetView; Write stays disabled until the next "Connected"
  ResetAndRestore,  // both
  Disconnect,       // the link is closed (DisconnectDevice)
};

// How a programming run ended, for front ends that report it (the command
// line's exit status). The window itself only shows its messages.
enum class TRunOutcome {
  Succeeded,          // all four steps passed
  StepFailed,         // a step's result was not 0 ("FALSE"): "Write failed. Please try again."
  NothingWritten,     // no page was sent: the file holds nothing for the device's sections
  FileChanged,        // the HEX file read at a later step differs from the one written
  SectionTooLarge,    // a section the device reports is larger than the tool transfers
  FileUnusable,       // the HEX file could not be opened or parsed
  PageRefused,        // a page could not be copied out of the image
  TransferFailed,     // "Data transfer error"
  CommandFailed,      // a page command or the result read failed
  DeviceLost,         // the device stopped answering ("Device not respond")
  BootloaderRefused,  // the bootloader check refused the run
  Disconnected,       // the connection was closed while the run was under way
  TimedOut,           // the front end's time limit ended the run where it stood
  UnwrittenData,      // some of the file's data would not be written, and the operator said No
  SerialOutside,      // the board's number would lie outside both sections' windows (--serial)
  NoSerialNumber,     // no number could be taken for the board (the list is used up, the state unwritable)
  NotRecorded,        // the board's record could not be begun in the log, so nothing was written
  BoardChanged,       // the identification read before the first page or after the last step is another board's
};

// What ended a run, as RunEnded carries it: the outcome, and whether the
// device refused one of the run's requests with a Modbus exception (which
// ends the run at whatever step it stood). Every front end derives the exit
// class from this alone (StatusOfEnd), so the same end gives the same class
// on the command line and in a station's log.
struct TRunEnd {
  TRunOutcome Outcome = TRunOutcome::Succeeded;
  bool DeviceException = false;
};

// How a run ended in a few words, for the main window's title until the
// next run or file: "Write successful", "Write failed", or "Write stopped"
// when the operator ended it (a disconnect, a close, No to writing the rest).
QString RunEndText(TRunOutcome outcome);

// The four steps of a run, in the order a write run takes them; a verify
// run takes the last two. Their numbers index the views' bars, result labels
// and the reports' lists of results.
enum class TRunStep : int { FlashWrite, EepromWrite, FlashVerify, EepromVerify };
inline constexpr int kRunSteps = 4;
// The step of section `index` (0 flash, 1 EEPROM) in a run of `mode`.
constexpr TRunStep RunStep(int index, TProgramMode mode) {
  return static_cast<TRunStep>((mode == pmVerify ? 2 : 0) + index);
}
constexpr int StepIndex(TRunStep step) { return static_cast<int>(step); }

// What a step's result label shows: "---" before the step, "SKIP" when the
// file holds nothing for its section, "OK" or "FALSE" from the device.
enum class TStepResult { NotRun, Skipped, Passed, Failed };
// The word itself, as reports and unit records write it in any language.
QString StepResultText(TStepResult result);
// The same word as the window shows it, in the operator's language.
QString StepResultCaption(TStepResult result);

// The text the status bar shows for a state, in the operator's language.
QString StatusText(TConnectionState state);
