#pragma once
// A simulated bootloader device on a pseudo-terminal, served by a thread of
// its own: requests are delimited as a device's UART sees them, answered by
// TDeviceModel at the pace of the line the host configured, and disturbed by
// the faults currently switched on.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Devicemodel.h"
#include "Linesettings.h"
#include "Pseudoterminal.h"

struct TTraceEvent {
  int64_t TimeUs = 0;    // since the simulator started
  char Direction = ' ';  // '<' request in, '>' reply out, '!' bytes ignored
  std::vector<uint8_t> Bytes;
  std::string Note;
};

class TDeviceSimulator {
 public:
  explicit TDeviceSimulator(const TDeviceConfig& config = DefaultDeviceConfig(), const TDeviceFaults& faults = {});
  ~TDeviceSimulator();
  TDeviceSimulator(const TDeviceSimulator&) = delete;
  TDeviceSimulator& operator=(const TDeviceSimulator&) = delete;

  // Set before Start: called on the simulator's thread for every frame.
  void SetTrace(std::function<void(const TTraceEvent&)> trace) { FTrace = std::move(trace); }

  // Opens the pseudo-terminal and starts serving. False (with the reason) when no terminal can be had.
  bool Start(std::string* error = nullptr);
  // Stops serving and closes the terminal; safe to call more than once.
  void Stop();

  const std::string& SlavePath() const { return FPty.SlavePath(); }

  TDeviceFaults Faults() const;
  void SetFaults(const TDeviceFaults& faults);
  void UpdateFaults(const std::function<void(TDeviceFaults&)>& change);

  // Snapshots, safe while the device runs.
  TDeviceCounters Counters() const;
  std::vector<uint8_t> Flash() const;
  std::vector<uint8_t> Eeprom() const;
  std::vector<uint8_t> PageBuffer() const;
  uint16_t ResultValue(int index) const;
  // Direct access to the device's memories and state (for example to preload
  // a flash image), under the device's lock.
  void WithModel(const std::function<void(TDeviceModel&)>& action);
  // The settings the host has applied to its port right now.
  bool CurrentLineSettings(TLineSettings* settings) const;
  // True once the device has closed the line itself (the hang-up fault).
  bool HungUp() const { return FHungUp.load(); }

  // Another board takes this one's place in the fixture: the device is silent
  // for `silence` (the board is lifted out and the next one pressed in), then
  // answers with the next board's identification words, erased memories and
  // fresh counters. The boards served so far stay listed in Boards().
  void Swap(const std::array<uint16_t, 16>& nextIdentification, std::chrono::milliseconds silence);
  // The same with the next board of this device: its SerialNo `step` above
  // the present board's (SetSerialStep, 1 unless set before Start).
  void SwapToNext(std::chrono::milliseconds silence);
  std::array<uint16_t, 16> NextIdentification() const;
  void SetSerialStep(uint16_t step) { FSerialStep = step; }  // before Start
  // True while a swap keeps the device silent.
  bool Swapping() const;
  struct TBoardRecord {
    uint16_t SerialNo = 0;
    TDeviceCounters Counters;
  };
  // Every board this device has been, the present one last.
  std::vector<TBoardRecord> Boards() const;

  // Waits until `condition` holds for the counters, or the time-out passes;
  // re-checked after every frame the device handles.
  bool WaitFor(const std::function<bool(const TDeviceCounters&)>& condition, std::chrono::milliseconds timeout) const;

 private:
  using Clock = std::chrono::steady_clock;

  void Run();
  // Under FMutex.
  void SwapLocked(const std::array<uint16_t, 16>& nextIdentification, std::chrono::milliseconds silence);
  std::array<uint16_t, 16> NextIdentificationLocked() const;
  void WatchExclusion();
  void NoteLineActivity();
  // One request: heard (the model's answer and the faults it met, under
  // FMutex), answered at its time, and what the device does after it.
  struct THeardRequest {
    TDeviceFaults Faults;
    TRequestOutcome Outcome;  // not answered: noise, no board, or dropped
    bool Reset = false;       // the device resets instead of acknowledging
    bool HangUp = false;      // the line goes after this request
    uint64_t ReplyNumber = 0;
  };
  void HandleFrame(const std::vector<uint8_t>& frame, Clock::time_point firstByte, Clock::time_point* busyUntil);
  THeardRequest HearRequest(const std::vector<uint8_t>& frame, bool haveLine, const TLineSettings& line);
  bool SendReply(const THeardRequest& heard, const TLineSettings& line);
  bool SleepUntil(Clock::time_point when);
  bool WritePaced(const uint8_t* bytes, size_t count, const TLineSettings& line);
  bool WriteAll(const uint8_t* bytes, size_t count);
  std::chrono::microseconds SilenceInterval(const TLineSettings& line) const;
  void Trace(char direction, const uint8_t* bytes, size_t count, const std::string& note);
  void HangUp();
  int64_t NowMs() const;

  TPseudoTerminal FPty;
  std::function<void(const TTraceEvent&)> FTrace;
  Clock::time_point FStartTime;
  std::thread FThread;
  std::atomic<bool> FHungUp{false};
  // The stale exclusive mark is looked for on a thread of its own, never on
  // the one that serves the line (see WatchExclusion).
  std::thread FExclusionWatcher;
  std::mutex FPtyCloseMutex;  // the watcher's look against the device closing the terminal
  std::atomic<Clock::rep> FLastLineActivity{0};
  std::atomic<bool> FExclusionReleased{false};

  mutable std::mutex FMutex;  // model, faults, counters
  mutable std::condition_variable FChanged;
  TDeviceModel FModel;
  TDeviceFaults FFaults;
  uint64_t FRequestsSeen = 0;
  uint64_t FRepliesMade = 0;
  Clock::time_point FSilentUntil{};  // a swap in progress
  uint16_t FSerialStep = 1;
  bool FSwappedAfterRead = false;  // the SwapAfterReadOf fault has swapped once
  std::vector<TBoardRecord> FPastBoards;

  std::mutex FStopMutex;
  std::condition_variable FStopCv;
  bool FStopping = false;
};
