#pragma once
// Page progress of the four programming steps on stderr: one bar per step,
// redrawn in place on a terminal, plain lines otherwise (logs, pipes). It
// counts the pages that travel: pages sent of the pages the step will send,
// whatever page indexes they have.

#include <cstdio>
#include <functional>
#include <string>

class ProgressDisplay {
 public:
  enum class Mode { Off, InPlace, Lines };
  using Clock = std::function<double()>;  // seconds, monotonic

  ProgressDisplay(Mode mode, std::FILE* out, Clock clock);

  // `step` 0..3: flash write, EEPROM write, flash verify, EEPROM verify. A
  // step starts: it will send `pagesToSend` pages, and its bar's positions
  // (page indexes) run up to `endPosition`.
  void SetRange(int step, int pagesToSend, int endPosition);
  // The bar stands at `position`: the page now being sent, or endPosition
  // once none is left. A page counts as sent once the bar moves on from it.
  void SetPosition(int step, int position);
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
  int FToSend = 0;       // pages the step will send
  int FEndPosition = 0;  // the bar's position once no page is left
  int FSent = 0;         // pages sent in this step so far
  bool FFinished = false;
  double FStartTime = 0;
  double FLastLineTime = -1;
  int FLastLineSent = -1;
  bool FLastLineFinished = false;
  bool FLineOpen = false;
  bool FDrawn = false;
  bool FPageInFlight = false;  // the bar stands at a page being sent
  int FLastPosition = -1;
};
