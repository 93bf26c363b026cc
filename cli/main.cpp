// quarnel-cli: the command line of Quarnel, over the same application logic
// as the windows. This file parses the command line with every command of the
// table (Commands.h, Commandtable) registered, checks it (Commandchecks) and
// runs the one command given inside the process's Qt application.
//
// One file per command, which registers and runs it:  Flashcommand (flash), Servicecommands (verify,
//   start, erase), Listcommand (list), Inspectcommand (inspect),
//   Democommand (demo), Stationcommand, Stationdisplay and Stationsummary
//   (station).
// A flash run:           Flashsession (the windows' logic with the views of
//   Cliviews in place of the windows), Runcontroller (when a run is over),
//   Linkdrain in app/programming (the links' last traffic), Interruption (SIGINT and SIGTERM),
//   Runreport (the results and the JSON object), Unwrittenreport (what the
//   check of the whole file found), Wireobserver (--trace and the wire
//   figures).
// Shared pieces:         Commandline, Options, Programoptions, Commonoptions
//   and Serialoptions (what was asked), Helpformat (--help), Clioutput, Progressdisplay and
//   Commandreport (stderr, stdout and the --json object), Processstreams
//   (closed streams and gone readers), Firmwarecheck (choosing the reader
//   and reading a firmware file of any format as a step does), Devicequery
//   (asking a device outside a run), Portdiagnosis (what is wrong with a
//   port, and what to do).

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Builtinsimulator.h"
#include "Commandchecks.h"
#include "Commandline.h"
#include "Commandreport.h"
#include "Commands.h"
#include "Errorboundary.h"
#include "Exitstatus.h"
#include "Ftd2xx.h"
#include "Interruption.h"
#include "Processstreams.h"
#include "Programoptions.h"
#include "Progressdisplay.h"
#include "Qtmessagewindow.h"
#include "Timelimit.h"
#include "Unknownoption.h"

namespace {

bool AsksForJson(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--json") == 0) return true;
  return false;
}

// The command inside the process's Qt application, with its output, the
// built-in simulated device when asked for, and the end by a signal.
int RunCommand(const CliCommand& command, const CommandLine& line, CommandReport& report, int argc, char** argv) {
  const CommonOptions& common = line.Common;
  const CommandNeeds needs = command.Needs(line);
  // --port names the adapter list over QUARNEL_PORTS.
  if (!common.Ports.empty()) FT_SetPortPaths(common.Ports);
  // A network port's host has as long to answer as a found device has to be accepted.
  FT_SetConnectTimeout(static_cast<uint32_t>(TimeLimitMilliseconds(common.ConnectTimeoutSeconds)));

  QCoreApplication qapp(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("quarnel-cli"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QUARNEL_VERSION));

  ProgressDisplay progress(ProgressDisplay::ModeFor(stderr, common.Quiet || !needs.Progress), stderr, [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  });
  CliOutput out(common.Json, common.Quiet, &progress, &report);
  TInterruptionNotifier interruptions;

  InstallQtMessageWindows([&out](std::exception_ptr error) { out.Error(DescribeError(error)); });

  std::unique_ptr<TBuiltInSimulator> simulator;
  if (common.Simulator && needs.Simulator) {
    simulator = StartBuiltInSimulator(common.SimulatorLineTiming);
    if (!simulator) {
      out.Error(QStringLiteral("the built-in simulated device could not be started"));
      UninstallQtMessageWindows();
      return ToInt(report.Finish(ExitStatus::Refused, InterruptionSignal()));
    }
    out.Info(QStringLiteral("simulated device on %1").arg(QString::fromStdString(simulator->PortPath())));
  }

  int status = command.Run(line, out);

  simulator.reset();
  UninstallQtMessageWindows();
  // An interrupted command has closed its port and given its account; it
  // ends by the signal, so that the shell sees 130 or 143.
  const int signo = InterruptionSignal();
  status = ToInt(report.Finish(static_cast<ExitStatus>(status), signo));
  if (signo) EndBySignal(signo);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  PrepareStandardStreams();
  WatchInterruptions();
  CommandLine line;
  CLI::App app{"", "quarnel-cli"};
  AddProgramOptions(app, line);
  const std::vector<CliCommand> commands = CliCommands();
  std::vector<CLI::App*> parsers;
  for (const CliCommand& command : commands) parsers.push_back(command.Register(app, line));

  // Under --json every run prints one object, also when the command line
  // itself is wrong; --help and --version print their text as usual.
  CommandReport report(AsksForJson(argc, argv));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    // A missing or unexpected operand is often an argument taken for an
    // option that is none ("flash -dash.hex"): that argument is named.
    const bool operandError = dynamic_cast<const CLI::RequiredError*>(&e) || dynamic_cast<const CLI::ExtrasError*>(&e);
    const std::string unknown = operandError ? UnknownOptionError(app, argc, argv) : std::string();
    if (unknown.empty()) {
      app.exit(e);
      report.SetMessage(QString::fromLocal8Bit(e.what()));
      return ToInt(report.Finish(ExitStatus::Usage));
    }
    std::fprintf(stderr, "error: %s\nRun with --help for more information.\n", unknown.c_str());
    report.SetMessage(QString::fromStdString(unknown));
    return ToInt(report.Finish(ExitStatus::Usage));
  }
  line.Given = [&app](const std::string& option) { return app.count(option) > 0; };
  size_t given = 0;
  while (given < parsers.size() && !parsers[given]->parsed()) ++given;
  if (given == parsers.size()) return UsageError(report, "no command given");  // require_subcommand says so first
  if (const std::optional<int> refused = CheckCommandLine(parsers[given]->get_name(), commands[given], line, report))
    return *refused;
  return RunCommand(commands[given], line, report, argc, argv);
}
