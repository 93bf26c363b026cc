#pragma once
// What each step of the run under way has shown: one record, made afresh at
// the start of every run, so that a run is judged by its own steps only.

#include <array>
#include <cstddef>

#include "Formstate.h"

class TStepResults {
 public:
  void Reset() { FResults.fill(TStepResult::NotRun); }
  void Set(TRunStep step, TStepResult result) { FResults[Slot(step)] = result; }
  TStepResult Of(TRunStep step) const { return FResults[Slot(step)]; }
  // By the step's number; NotRun for a number that names no step.
  TStepResult Of(int step) const {
    return step >= 0 && step < kRunSteps ? FResults[static_cast<size_t>(step)] : TStepResult::NotRun;
  }
  // A step succeeded when the device passed it, or when the file held nothing for it.
  bool Succeeded(TRunStep step) const {
    const TStepResult r = Of(step);
    return r == TStepResult::Passed || r == TStepResult::Skipped;
  }
  bool VerifySucceeded() const { return Succeeded(TRunStep::FlashVerify) && Succeeded(TRunStep::EepromVerify); }
  bool AllSucceeded() const {
    return Succeeded(TRunStep::FlashWrite) && Succeeded(TRunStep::EepromWrite) && VerifySucceeded();
  }

 private:
  static size_t Slot(TRunStep step) { return static_cast<size_t>(step); }
  std::array<TStepResult, kRunSteps> FResults{};
};
