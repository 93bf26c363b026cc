#include "Progressdisplay.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kBarWidth = 30;
// Lines mode writes at most one line a second per step (plus the first and the
// last), so that a log of a large flash stays readable.
constexpr double kLineInterval = 1.0;
}  // namespace

ProgressDisplay::ProgressDisplay(Mode mode, std::FILE* out, Clock clock)
    : FMode(mode), FOut(out), FClock(std::move(clock)) {}

ProgressDisplay::Mode ProgressDisplay::ModeFor(std::FILE* out, bool quiet) {
  if (quiet) return Mode::Off;
  return isatty(fileno(out)) ? Mode::InPlace : Mode::Lines;
}

const char* ProgressDisplay::StepName(int step) {
  static const char* const names[] = {"Flash write", "Eeprom write", "Flash verify", "Eeprom verify"};
  return step >= 0 && step < 4 ? names[step] : "?";
}

void ProgressDisplay::SetRange(int step, int total) {
  if (FMode == Mode::Off) return;
  if (step != FStep) BreakLine();
  FStep = step;
  FTotal = std::max(total, 0);
  FDone = 0;
  FStartTime = FClock();
  FLastLineTime = -1;
  FLastLineDone = -1;
  FDrawn = false;
  FSent = 0;
  FPageInFlight = false;
  FLastPosition = -1;
  // Nothing is drawn until the first page position: a step with no data
  // ("SKIP") gets no bar.
}

void ProgressDisplay::SetPosition(int step, int done) {
  if (FMode == Mode::Off) return;
  if (step != FStep) {
    // A position without a range first: take the position as it comes.
    SetRange(step, std::max(done, 0));
  }
  FDone = std::clamp(done, 0, std::max(FTotal, done));
  // The window moves the bar to each page it is about to send, and to the
  // end when none is left; blank pages in between are skipped, not sent.
  // A page counts as sent once the bar moves on from it.
  if (FPageInFlight && FDone != FLastPosition) ++FSent;
  FPageInFlight = FDone < FTotal;
  FLastPosition = FDone;
  Draw(!FDrawn || FDone >= FTotal);
  FDrawn = true;
}

void ProgressDisplay::BreakLine() {
  if (FLineOpen) {
    std::fputc('\n', FOut);
    std::fflush(FOut);
    FLineOpen = false;
  }
}

std::string ProgressDisplay::Text() const {
  std::string s = std::string(StepName(FStep)) + " : ";
  if (FMode == Mode::InPlace) {
    const int filled = FTotal > 0 ? FDone * kBarWidth / FTotal : kBarWidth;
    s += '[' + std::string(filled, '#') + std::string(kBarWidth - filled, ' ') + "] ";
  }
  char buf[96];
  const double elapsed = FClock() - FStartTime;
  std::snprintf(buf, sizeof buf, "%d/%d pages", FDone, FTotal);
  s += buf;
  if (FSent != FDone) {
    std::snprintf(buf, sizeof buf, " (%d sent)", FSent);
    s += buf;
  }
  if (elapsed >= 0.05 && FSent > 0) {
    std::snprintf(buf, sizeof buf, ", %.1f pages/s", FSent / elapsed);
    s += buf;
  }
  return s;
}

void ProgressDisplay::Draw(bool force) {
  if (FMode == Mode::InPlace) {
    if (!FLineOpen && FDone == FLastLineDone) return;  // finished bar already on screen
    FLastLineDone = FDone;
    // \r and clear-to-end-of-line: the bar is rewritten in place.
    std::fprintf(FOut, "\r%s\033[K", Text().c_str());
    FLineOpen = true;
    if (FDone >= FTotal) BreakLine();
    std::fflush(FOut);
    return;
  }
  const double now = FClock();
  if (FDone == FLastLineDone) return;
  if (!force && FLastLineTime >= 0 && now - FLastLineTime < kLineInterval) return;
  std::fprintf(FOut, "%s\n", Text().c_str());
  std::fflush(FOut);
  FLastLineTime = now;
  FLastLineDone = FDone;
}
