// The window's hidden service buttons as commands: verify (the hidden
// Verify), start ("Goto app.") and erase ("EraseAll", as the erase step of
// flash --erase). Each is one session with the device through the same
// logic flash uses; only the button pressed once the device is accepted
// differs.

#include <CLI/CLI.hpp>

#include "Commands.h"
#include "Flashsession.h"
#include "Helpformat.h"

namespace {

int RunServiceCommand(SessionAction action, const CommonOptions& common, const FlashOptions& flash, CliOutput& out) {
  RunReport report;
  const ExitStatus status = RunDeviceSession(action, common, flash, out, &report);
  AddToReport(report, out.Report());
  if (out.Json()) return ToInt(status);
  // A usage error before the device was asked leaves nothing to report.
  const bool asked =
      report.Acknowledged || report.Results[2] != TStepResult::NotRun || report.Results[3] != TStepResult::NotRun;
  if (status != ExitStatus::Usage || asked)
    for (const QString& line : ResultLines(report)) out.Result(line);
  return ToInt(status);
}

}  // namespace

int RunVerifyCommand(const CommonOptions& common, const FlashOptions& flash, CliOutput& out) {
  return RunServiceCommand(SessionAction::Verify, common, flash, out);
}

int RunStartCommand(const CommonOptions& common, const FlashOptions& flash, CliOutput& out) {
  return RunServiceCommand(SessionAction::StartApplication, common, flash, out);
}

int RunEraseCommand(const CommonOptions& common, const FlashOptions& flash, CliOutput& out) {
  return RunServiceCommand(SessionAction::EraseAll, common, flash, out);
}

CliCommand VerifyCommand() {
  CliCommand c;
  c.Register = [](CLI::App& program, CommandLine& line) {
    CLI::App* cmd = program.add_subcommand(
        "verify",
        Described(
            "Have the device verify the FIRMWARE file",
            "Search the adapters, connect, and have the device verify the FIRMWARE file page by page (the two verify "
            "steps alone); writes nothing"));
    cmd->add_option("FIRMWARE", line.Flash.HexFile,
                    Described("The firmware file to verify",
                              "The firmware file to verify: Intel HEX, S-record, ELF or raw binary"))
        ->required()
        ->type_name("");
    return cmd;
  };
  c.Run = [](const CommandLine& line, CliOutput& out) { return RunVerifyCommand(line.Common, line.Flash, out); };
  return c;
}

CliCommand StartCommand() {
  CliCommand c;
  c.Register = [](CLI::App& program, CommandLine&) {
    return program.add_subcommand(
        "start", Described("Have the device start its application",
                           "Search the adapters, connect, and have the device start its application (\"Goto app.\")"));
  };
  c.Run = [](const CommandLine& line, CliOutput& out) { return RunStartCommand(line.Common, line.Flash, out); };
  return c;
}

CliCommand EraseCommand() {
  CliCommand c;
  c.Register = [](CLI::App& program, CommandLine&) {
    return program.add_subcommand(
        "erase",
        Described(
            "Have the device erase its whole flash",
            "Search the adapters, connect, have the device erase its whole flash (\"EraseAll\") and wait until it "
            "answers again"));
  };
  c.Run = [](const CommandLine& line, CliOutput& out) { return RunEraseCommand(line.Common, line.Flash, out); };
  return c;
}
