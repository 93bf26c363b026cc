#include "Stationdisplay.h"

#include "Quotedtext.h"

namespace {
const char* const kStepCaptions[] = {"Flash write :", "Eeprom write :", "Flash verify :", "Eeprom verify :"};
constexpr qint64 kRedrawIntervalMs = 100;
}  // namespace

StationDisplay::StationDisplay(Mode mode, bool quiet, std::FILE* lines, std::FILE* results)
    : FMode(mode), FQuiet(quiet), FLines(lines), FResults(results) {}

QString StationDisplay::BayLine(const TBayDisplay& d) {
  QString line = QuotedText(d.Port) + QStringLiteral(": ") + d.State;
  if (d.SerialNo >= 0) line += QStringLiteral(" [serial %1]").arg(d.SerialNo);
  if (d.SerialNumber) line += QStringLiteral(" [number %1]").arg(*d.SerialNumber);
  if (d.Step >= 0 && d.Pages > 0) line += QStringLiteral(" page %1/%2").arg(d.Page).arg(d.Pages);
  line += QStringLiteral(" |");
  for (const QString& r : d.Results) line += QLatin1Char(' ') + r;
  return line;
}

QString StationDisplay::UnitLine(const TUnitRecord& r) {
  QString line = QuotedText(r.Port) + QStringLiteral(": board");
  if (r.HaveIdentification) line += QStringLiteral(" %1").arg(r.Identification[6]);
  if (r.Serial) line += QStringLiteral(" number %1").arg(r.Serial->Number);
  if (r.AlreadyWritten())
    line += QStringLiteral(" already written (passed with this firmware at %1)").arg(r.WrittenBefore);
  else
    line += r.Passed() ? QStringLiteral(" OK")
                       : QStringLiteral(" FAILED (%1, exit class %2)").arg(r.Outcome).arg(r.ExitStatus);
  if (!r.Message.isEmpty()) line += QStringLiteral(": ") + r.Message;
  QStringList results;
  for (size_t i = 0; i < r.Results.size(); ++i)
    results << QLatin1String(kStepCaptions[i]) + QLatin1Char(' ') + r.Results[i];
  line += QStringLiteral("; ") + results.join(QStringLiteral(", "));
  line += QStringLiteral("; %1 s").arg(r.ElapsedSeconds, 0, 'f', 1);
  return line;
}

void StationDisplay::Print(std::FILE* out, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), out);
  std::fputc('\n', out);
  std::fflush(out);
}

void StationDisplay::Erase() {
  if (FMode != Mode::InPlace || FDrawnLines == 0) return;
  // Up to the block's first line, then clear to the end of the screen.
  std::fprintf(FLines, "\r\033[%dA\033[J", FDrawnLines);
  FDrawnLines = 0;
}

void StationDisplay::Draw() {
  if (FMode != Mode::InPlace || FFinished) return;
  Erase();
  for (const auto& [id, d] : FBays) {
    std::fputs(BayLine(d).toLocal8Bit().constData(), FLines);
    std::fputs("\033[K\n", FLines);
    ++FDrawnLines;
  }
  std::fflush(FLines);
  FSinceDraw.start();
}

void StationDisplay::BayAdded(int bay, const TBayDisplay& display) {
  FBays[bay] = display;
  if (FMode == Mode::InPlace)
    Draw();
  else if (FMode == Mode::Lines && !FQuiet)
    Print(FLines, display.Port + QStringLiteral(": adapter joins"));
}

void StationDisplay::BayChanged(int bay, const TBayDisplay& display) {
  const bool stateChanged = FBays[bay].State != display.State;
  FBays[bay] = display;
  if (FMode == Mode::InPlace) {
    // Page progress is redrawn a few times a second; news at once.
    if (stateChanged || !FSinceDraw.isValid() || FSinceDraw.elapsed() >= kRedrawIntervalMs) Draw();
  } else if (FMode == Mode::Lines && !FQuiet && FLastPrinted[bay] != display.State) {
    FLastPrinted[bay] = display.State;
    Print(FLines, display.Port + QStringLiteral(": ") + display.State);
  }
}

void StationDisplay::BayRemoved(int bay, const QString&) {
  FBays.erase(bay);
  FLastPrinted.erase(bay);
  if (FMode == Mode::InPlace) Draw();
}

void StationDisplay::UnitFinished(int, const TUnitRecord& record) { Result(UnitLine(record)); }

void StationDisplay::Note(const QString& text) {
  if (FMode == Mode::Silent || FQuiet) return;
  Erase();
  Print(FLines, text);
  Draw();
}

void StationDisplay::Result(const QString& text) {
  if (FMode == Mode::Silent) return;
  Erase();
  Print(FResults, text);
  Draw();
}

void StationDisplay::Finish() {
  if (FMode != Mode::InPlace) return;
  Draw();
  FDrawnLines = 0;  // stays on screen
  FFinished = true;
}
