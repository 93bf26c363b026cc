#include <cstdio>

#include "Commands.h"
#include "Flashsession.h"

int RunFlashCommand(const CommonOptions& common, const FlashOptions& flash, CliOutput& out) {
  RunReport report;
  const ExitStatus status = RunFlashSession(common, flash, out, &report);
  AddToReport(report, out.Report());
  if (out.Json()) return ToInt(status);
  if (status != ExitStatus::Usage || report.Results[0] != TStepResult::NotRun)
    for (const QString& line : ResultLines(report)) out.Result(line);
  return ToInt(status);
}
