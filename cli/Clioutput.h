#pragma once
// Where the command line writes what the windows would show: the window's
// messages (warnings and errors on stderr), notes of its own, and the
// progress bars, kept from running into each other.

#include <QString>
#include <cstdio>

#include "Commandreport.h"
#include "Progressdisplay.h"
#include "View.h"

class CliOutput {
 public:
  // `report`, when given, also collects the warnings and the first error for
  // the JSON object.
  CliOutput(bool json, bool quiet, ProgressDisplay* progress, CommandReport* report = nullptr)
      : FJson(json), FQuiet(quiet), FProgress(progress), FReport(report) {}

  // A message box of a window, as the operator would read it.
  // `details`, when given, follows on stderr, each line indented under it.
  void WindowMessage(const QString& text, TMsgIcon icon, const QString& details = QString());
  // A question and the answer the command line gave.
  void Answer(const QString& question, const QString& answer);
  // Text of the command line itself: errors and advice (stderr, always).
  void Error(const QString& text);
  void Warning(const QString& text);
  // Progress-like notes (stderr, not under --quiet).
  void Info(const QString& text);
  // Stdout lines of a report (never under --json).
  void Result(const QString& text);

  bool Json() const { return FJson; }
  bool Quiet() const { return FQuiet; }
  ProgressDisplay* Progress() const { return FProgress; }
  // The JSON object of the command, or null when none is collected.
  CommandReport* Report() const { return FReport; }

 private:
  void Line(std::FILE* out, const QString& text);
  bool FJson;
  bool FQuiet;
  ProgressDisplay* FProgress;
  CommandReport* FReport;
};
