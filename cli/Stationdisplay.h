#pragma once
// What quarnel-cli station shows while it runs: on a terminal one line per
// adapter, redrawn in place (port, state, step, page, results); otherwise a
// plain line for each change of state. Each finished board is one line on
// stdout; notes about adapters go to stderr. Under --json nothing but the
// final object is printed (by the command).

#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <map>

#include "Stationview.h"

class StationDisplay : public IStationView {
 public:
  enum class Mode { InPlace, Lines, Silent };
  StationDisplay(Mode mode, bool quiet, std::FILE* lines, std::FILE* results);

  void BayAdded(int bay, const TBayDisplay& display) override;
  void BayChanged(int bay, const TBayDisplay& display) override;
  void BayRemoved(int bay, const QString& port) override;
  void UnitFinished(int bay, const TUnitRecord& record) override;
  void Note(const QString& text) override;

  // A line of the command's own on stdout (the summary), keeping the block intact.
  void Result(const QString& text);
  // Leaves the in-place block where it stands, ended, for the output after it.
  void Finish();

  // The line of one adapter, as both modes print it.
  static QString BayLine(const TBayDisplay& display);
  // The line of one finished board.
  static QString UnitLine(const TUnitRecord& record);

 private:
  void Print(std::FILE* out, const QString& text);
  void Erase();
  void Draw();

  Mode FMode;
  bool FQuiet;
  std::FILE* FLines;
  std::FILE* FResults;
  std::map<int, TBayDisplay> FBays;
  std::map<int, QString> FLastPrinted;  // plain lines: the state last printed per bay
  int FDrawnLines = 0;
  bool FFinished = false;  // the block stays as it was last drawn
  QElapsedTimer FSinceDraw;
};
