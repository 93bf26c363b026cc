#include <CLI/CLI.hpp>
#include <cstdio>

#include "Commands.h"
#include "Flashsession.h"
#include "Helpformat.h"

int RunFlashCommand(const CommonOptions& common, const FlashOptions& flash, CliOutput& out) {
  RunReport report;
  const ExitStatus status = RunFlashSession(common, flash, out, &report);
  AddToReport(report, out.Report());
  if (out.Json()) return ToInt(status);
  if (status != ExitStatus::Usage || report.Results[0] != TStepResult::NotRun)
    for (const QString& line : ResultLines(report)) out.Result(line);
  return ToInt(status);
}

CliCommand FlashCommand() {
  CliCommand c;
  c.Register = [](CLI::App& program, CommandLine& line) {
    CLI::App* cmd = program.add_subcommand(
        "flash", Described("Write and verify the FIRMWARE file in a device",
                           "Search the adapters, connect, write and verify the FIRMWARE file, report"));
    cmd->add_option("FIRMWARE", line.Flash.HexFile,
                    Described("The firmware file to write",
                              "The firmware file to write: Intel HEX, S-record, ELF or raw binary"))
        ->required()
        ->type_name("");
    return cmd;
  };
  c.Needs = [](const CommandLine&) {
    CommandNeeds needs;
    needs.Serial = true;
    return needs;
  };
  c.Run = [](const CommandLine& line, CliOutput& out) { return RunFlashCommand(line.Common, line.Flash, out); };
  return c;
}
