#pragma once
// Where a station's bay stands, and every move between its phases: the bay
// makes no other (one that is not here is a programming error), as the
// main window's run keeps to its table (kRunPhaseMoves, Formstate.h).
//
//   Idle     created, or stopped
//            -> Probing: started; -> Waiting: started while its adapter is not there
//   Probing  its port search runs
//            -> Running: a new board answered and matches; -> Waiting: the
//            same board, nothing, or a board done with before its run (a
//            mismatch, already written); -> Done: that, without loop or with
//            no number left
//   Waiting  until the next probe
//            -> Probing: the probe's time; -> Waiting: the adapter is still not there;
//            -> Done: the station has no number left
//   Running  the main window's logic has the adapter: connecting, handshake, steps
//            -> Closing: the board passed and its application is being
//            started; -> Waiting or Done: the link closed after the board
//   Closing  the application is started before the link closes
//            -> Waiting or Done: the window closed the link
//   Done     without loop: its board is done (or no number is left)
//
// A stop, or the control port holding the bay, moves any phase to Idle; the
// control port's start moves Done back to Idle, from where the bay probes.

enum class TBayPhase {
  Idle,
  Probing,
  Waiting,
  Running,
  Closing,
  Done,
};

struct TBayPhaseMove {
  TBayPhase From;
  TBayPhase To;
};

inline constexpr TBayPhaseMove kBayPhaseMoves[] = {
    {TBayPhase::Idle, TBayPhase::Probing},    {TBayPhase::Idle, TBayPhase::Waiting},
    {TBayPhase::Probing, TBayPhase::Running}, {TBayPhase::Probing, TBayPhase::Waiting},
    {TBayPhase::Probing, TBayPhase::Done},    {TBayPhase::Probing, TBayPhase::Idle},
    {TBayPhase::Waiting, TBayPhase::Probing}, {TBayPhase::Waiting, TBayPhase::Waiting},
    {TBayPhase::Waiting, TBayPhase::Done},    {TBayPhase::Waiting, TBayPhase::Idle},
    {TBayPhase::Running, TBayPhase::Closing}, {TBayPhase::Running, TBayPhase::Waiting},
    {TBayPhase::Running, TBayPhase::Done},    {TBayPhase::Running, TBayPhase::Idle},
    {TBayPhase::Closing, TBayPhase::Waiting}, {TBayPhase::Closing, TBayPhase::Done},
    {TBayPhase::Closing, TBayPhase::Idle},    {TBayPhase::Done, TBayPhase::Done},
    {TBayPhase::Done, TBayPhase::Idle},       {TBayPhase::Idle, TBayPhase::Idle},
    {TBayPhase::Idle, TBayPhase::Done},
};

constexpr bool IsBayPhaseMove(TBayPhase from, TBayPhase to) {
  for (const TBayPhaseMove& m : kBayPhaseMoves)
    if (m.From == from && m.To == to) return true;
  return false;
}

// "Idle", "Probing", ...: for the log line of a move the table lacks, and for tests.
const char* BayPhaseName(TBayPhase phase);
