// quarnel-cli station --summary: what a unit log says about the boards.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "Commands.h"
#include "Exitstatus.h"
#include "Interruption.h"
#include "Pathtext.h"
#include "Quotedtext.h"
#include "Unitdatabase.h"
#include "Unitlog.h"

int RunStationSummary(const StationOptions& station, CliOutput& out) {
  const QString path = PathText(station.SummaryFile);
  TUnitLogSummary s;
  QString error;
  // A log read from a pipe that stalls is left on the first SIGINT or SIGTERM.
  const bool summarised = TUnitDatabase::Names(path)
                              ? SummariseUnitDatabase(path, &s, &error)
                              : SummariseUnitLog(path, &s, &error, [] { return InterruptionSignal() != 0; });
  if (!summarised) {
    out.Error(error);
    return ToInt(ExitStatus::Usage);
  }
  for (int line : s.UnreadableLines)
    out.Warning(QStringLiteral("line %1 of %2 holds no unit record (skipped)").arg(line).arg(QuotedText(path)));
  if (out.Report()) {
    QJsonObject outcomes;
    for (const auto& [key, count] : s.Outcomes) outcomes.insert(key, count);
    QJsonArray unreadable;
    for (int line : s.UnreadableLines) unreadable.append(line);
    QJsonObject o;
    o.insert(QStringLiteral("boards"), s.Boards);
    o.insert(QStringLiteral("passed"), s.Passed);
    o.insert(QStringLiteral("failed"), s.Failed);
    o.insert(QStringLiteral("already_written"), s.AlreadyWritten);
    o.insert(QStringLiteral("yield"), s.Yield());
    o.insert(QStringLiteral("mean_seconds"), s.MeanSeconds());
    o.insert(QStringLiteral("boards_per_hour"), s.BoardsPerHour());
    o.insert(QStringLiteral("outcomes"), outcomes);
    o.insert(QStringLiteral("serial_numbers_spent"), s.SerialNumbers);
    o.insert(QStringLiteral("never_ended"), s.NeverEnded);
    o.insert(QStringLiteral("unreadable_lines"), unreadable);
    out.Report()->Merge(o);
  }
  if (out.Json()) return ToInt(ExitStatus::Ok);
  out.Result(QStringLiteral("boards: %1").arg(s.Boards));
  out.Result(QStringLiteral("passed: %1").arg(s.Passed));
  out.Result(QStringLiteral("failed: %1").arg(s.Failed));
  if (s.AlreadyWritten > 0) out.Result(QStringLiteral("already written: %1").arg(s.AlreadyWritten));
  out.Result(QStringLiteral("yield: %1 %").arg(s.Yield() * 100.0, 0, 'f', 1));
  out.Result(QStringLiteral("mean time per board: %1 s").arg(s.MeanSeconds(), 0, 'f', 2));
  out.Result(QStringLiteral("boards per hour: %1").arg(s.BoardsPerHour(), 0, 'f', 1));
  if (s.NeverEnded > 0)
    out.Result(QStringLiteral("begun, never ended (counted as interrupted): %1").arg(s.NeverEnded));
  if (s.SerialNumbers > 0) out.Result(QStringLiteral("serial numbers spent: %1").arg(s.SerialNumbers));
  for (const auto& [key, count] : s.Outcomes) out.Result(QStringLiteral("%1: %2").arg(key).arg(count));
  return ToInt(ExitStatus::Ok);
}
