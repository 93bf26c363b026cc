#pragma once
// Page progress of the four programming steps on stderr: one bar per step,
// redrawn in place on a terminal, plain lines otherwise (logs, pipes).

#include <cstdio>
#include <functional>
#include <string>

class ProgressDisplay {
 public:
  enum class Mode { Off, InPlace, Lines };
  using Clock = std::function<double()>;  // seconds, monotonic

  ProgressDisplay(Mode mode, std::FILE* out, Clock clock);

  // `step` 0..3: flash write, EEPROM write, flash verify, EEPROM verify.
  void SetRange(int step, int total);
  void SetPosition(int step, int done);
  // Ends a bar drawn in place so that other output starts on a fresh line.
  void BreakLine();

  static Mode ModeFor(std::FILE* out, bool quiet);
  static const char* StepName(int step);

 private:
  void Draw(bool force);
  std::string Text() const;

  Mode FMode;
  std::FILE* FOut;
  Clock FClock;
  int FStep = -1;
  int FTotal = 0;
  int FDone = 0;
  double FStartTime = 0;
  double FLastLineTime = -1;
  int FLastLineDone = -1;
  bool FLineOpen = false;
  bool FDrawn = false;
  int FSent = 0;               // pages sent in this step so far
  bool FPageInFlight = false;  // the bar stands at a page being sent
  int FLastPosition = -1;      // the step's bar has been drawn at least once
};
