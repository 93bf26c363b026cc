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

void ProgressDisplay::SetRange(int step, int pagesToSend, int endPosition) {
  if (FMode == Mode::Off) return;
  if (step != FStep) BreakLine();
  FStep = step;
  FToSend = std::max(pagesToSend, 0);
  FEndPosition = std::max(endPosition, 0);
  FSent = 0;
  FFinished = false;
  FStartTime = FClock();
  FLastLineTime = -1;
  FLastLineSent = -1;
  FLastLineFinished = false;
  FDrawn = false;
  FPageInFlight = false;
  FLastPosition = -1;
  // Nothing is drawn until the first page position: a step with no data
  // ("SKIP") gets no bar.
}

void ProgressDisplay::SetPosition(int step, int position) {
  if (FMode == Mode::Off || step != FStep || FFinished) return;
  // The bar moves to each page about to be sent, and to the end when none
  // is left; blank pages in between are skipped, not sent.
  if (FPageInFlight && position != FLastPosition) ++FSent;
  FFinished = position >= FEndPosition;
  FPageInFlight = !FFinished;
  FLastPosition = position;
  Draw(!FDrawn || FFinished);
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
  // More pages than announced would be a fault elsewhere; the count then
  // grows with them rather than running past its end.
  const int total = std::max(FToSend, FSent);
  std::string s = std::string(StepName(FStep)) + " : ";
  if (FMode == Mode::InPlace) {
    const int filled = total > 0 ? FSent * kBarWidth / total : kBarWidth;
    s += '[' + std::string(filled, '#') + std::string(kBarWidth - filled, ' ') + "] ";
  }
  char buf[96];
  const double elapsed = FClock() - FStartTime;
  std::snprintf(buf, sizeof buf, "%d/%d pages", FSent, total);
  s += buf;
  if (elapsed >= 0.05 && FSent > 0) {
    std::snprintf(buf, sizeof buf, ", %.1f pages/s", FSent / elapsed);
    s += buf;
  }
  return s;
}

void ProgressDisplay::Draw(bool force) {
  const bool same = FSent == FLastLineSent && FFinished == FLastLineFinished;
  if (FMode == Mode::InPlace) {
    if (!FLineOpen && same) return;  // finished bar already on screen
    FLastLineSent = FSent;
    FLastLineFinished = FFinished;
    // \r and clear-to-end-of-line: the bar is rewritten in place.
    std::fprintf(FOut, "\r%s\033[K", Text().c_str());
    FLineOpen = true;
    if (FFinished) BreakLine();
    std::fflush(FOut);
    return;
  }
  const double now = FClock();
  if (same) return;
  if (!force && FLastLineTime >= 0 && now - FLastLineTime < kLineInterval) return;
  std::fprintf(FOut, "%s\n", Text().c_str());
  std::fflush(FOut);
  FLastLineTime = now;
  FLastLineSent = FSent;
  FLastLineFinished = FFinished;
}
