// quarnel-cli station --summary: what a unit log says about the boards, in
// all and per station, for a period when --since or --until is given.

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <cstdio>
#include <tuple>

#include "Commands.h"
#include "Exitstatus.h"
#include "Interruption.h"
#include "Pathtext.h"
#include "Quotedtext.h"
#include "Unitdatabase.h"
#include "Unitlog.h"

namespace {

// A local date (its midnight; with `wholeDay` the next day's, so that the
// day counts whole) or an ISO time, local unless it gives its offset. An
// invalid time when the text is neither.
QDateTime PeriodBound(const std::string& given, bool wholeDay) {
  const QString text = QString::fromStdString(given).trimmed();
  const QDate date = QDate::fromString(text, Qt::ISODate);
  if (date.isValid() && text.size() == 10) return (wholeDay ? date.addDays(1) : date).startOfDay();
  return QDateTime::fromString(text, Qt::ISODateWithMs);
}

QJsonObject CountsJson(const std::map<QString, int>& counts) {
  QJsonObject o;
  for (const auto& [key, count] : counts) o.insert(key, count);
  return o;
}

// The figures as the report's keys: the same for the total and each station.
QJsonObject FiguresJson(const TUnitFigures& f) {
  QJsonObject o;
  o.insert(QStringLiteral("boards"), f.Boards);
  o.insert(QStringLiteral("passed"), f.Passed);
  o.insert(QStringLiteral("failed"), f.Failed);
  o.insert(QStringLiteral("already_written"), f.AlreadyWritten);
  o.insert(QStringLiteral("yield"), f.Yield());
  o.insert(QStringLiteral("mean_seconds"), f.MeanSeconds());
  o.insert(QStringLiteral("boards_per_hour"), f.BoardsPerHour());
  o.insert(QStringLiteral("outcomes"), CountsJson(f.Outcomes));
  o.insert(QStringLiteral("failure_reasons"), CountsJson(f.FailureReasons));
  o.insert(QStringLiteral("serial_numbers_spent"), f.SerialNumbers);
  o.insert(QStringLiteral("never_ended"), f.NeverEnded);
  return o;
}

QString Percent(double share) { return QStringLiteral("%1 %").arg(share * 100.0, 0, 'f', 1); }

// A record of a version that did not name its station.
QString StationShown(const QString& name) { return name.isEmpty() ? QStringLiteral("(unnamed)") : name; }

}  // namespace

int RunStationSummary(const StationOptions& station, CliOutput& out) {
  const QString path = PathText(station.SummaryFile);
  TUnitLogSummary s;
  for (auto [given, bound, wholeDay, name] : {std::tuple{&station.Since, &s.Since, false, "--since"},
                                              std::tuple{&station.Until, &s.Until, true, "--until"}}) {
    if (given->empty()) continue;
    *bound = PeriodBound(*given, wholeDay);
    if (!bound->isValid()) {
      const QString error = QStringLiteral("%1: \"%2\" is no date (2027-01-05) nor ISO time (2027-01-05T06:00)")
                                .arg(QLatin1String(name), QString::fromStdString(*given));
      out.Error(error);
      if (out.Report()) out.Report()->SetMessage(error);
      return ToInt(ExitStatus::Usage);
    }
  }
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
    QJsonArray unreadable;
    for (int line : s.UnreadableLines) unreadable.append(line);
    QJsonObject stations;
    for (const auto& [name, figures] : s.Stations) stations.insert(name, FiguresJson(figures));
    QJsonObject o = FiguresJson(s);
    o.insert(QStringLiteral("unreadable_lines"), unreadable);
    o.insert(QStringLiteral("stations"), stations);
    o.insert(QStringLiteral("since"), s.Since.isValid() ? QJsonValue(IsoUtc(s.Since)) : QJsonValue::Null);
    o.insert(QStringLiteral("until"), s.Until.isValid() ? QJsonValue(IsoUtc(s.Until)) : QJsonValue::Null);
    out.Report()->Merge(o);
  }
  if (out.Json()) return ToInt(ExitStatus::Ok);
  if (s.Since.isValid() || s.Until.isValid())
    out.Result(QStringLiteral("boards started %1%2")
                   .arg(s.Since.isValid() ? QStringLiteral("from %1").arg(s.Since.toString(Qt::ISODate)) : QString(),
                        s.Until.isValid() ? QStringLiteral("%1before %2")
                                                .arg(s.Since.isValid() ? QStringLiteral(" ") : QString(),
                                                     s.Until.toString(Qt::ISODate))
                                          : QString()));
  out.Result(QStringLiteral("boards: %1").arg(s.Boards));
  out.Result(QStringLiteral("passed: %1").arg(s.Passed));
  out.Result(QStringLiteral("failed: %1").arg(s.Failed));
  if (s.AlreadyWritten > 0) out.Result(QStringLiteral("already written: %1").arg(s.AlreadyWritten));
  out.Result(QStringLiteral("yield: %1").arg(Percent(s.Yield())));
  out.Result(QStringLiteral("mean time per board: %1 s").arg(s.MeanSeconds(), 0, 'f', 2));
  out.Result(QStringLiteral("boards per hour: %1").arg(s.BoardsPerHour(), 0, 'f', 1));
  if (s.NeverEnded > 0)
    out.Result(QStringLiteral("begun, never ended (counted as interrupted): %1").arg(s.NeverEnded));
  if (s.SerialNumbers > 0) out.Result(QStringLiteral("serial numbers spent: %1").arg(s.SerialNumbers));
  for (const auto& [key, count] : s.Outcomes) out.Result(QStringLiteral("%1: %2").arg(key).arg(count));
  for (const auto& [reason, count] : s.FailureReasons)
    out.Result(QStringLiteral("failed %1 times: %2").arg(count).arg(reason));
  // Per station, one line each, when the records name more than one or any name at all.
  if (s.Stations.size() > 1 || (s.Stations.size() == 1 && !s.Stations.begin()->first.isEmpty()))
    for (const auto& [name, f] : s.Stations) {
      QString text = QStringLiteral("station %1: boards: %2, passed: %3, failed: %4")
                         .arg(StationShown(name))
                         .arg(f.Boards)
                         .arg(f.Passed)
                         .arg(f.Failed);
      if (f.AlreadyWritten > 0) text += QStringLiteral(", already written: %1").arg(f.AlreadyWritten);
      text += QStringLiteral(", yield: %1, boards per hour: %2, mean time per board: %3 s")
                  .arg(Percent(f.Yield()))
                  .arg(f.BoardsPerHour(), 0, 'f', 1)
                  .arg(f.MeanSeconds(), 0, 'f', 2);
      if (f.SerialNumbers > 0) text += QStringLiteral(", serial numbers spent: %1").arg(f.SerialNumbers);
      out.Result(text);
      for (const auto& [reason, count] : f.FailureReasons)
        out.Result(QStringLiteral("station %1: failed %2 times: %3").arg(StationShown(name)).arg(count).arg(reason));
    }
  return ToInt(ExitStatus::Ok);
}
