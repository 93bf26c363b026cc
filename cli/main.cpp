// quarnel-cli: the command line of Quarnel, over the same application logic
// as the windows. This file parses the command line and starts one command.
//
// One file per command:  Flashcommand (flash), Servicecommands (verify,
//   start, erase), Listcommand (list), Inspectcommand (inspect),
//   Democommand (demo), Stationcommand, Stationdisplay and Stationsummary
//   (station).
// A flash run:           Flashsession (the windows' logic with the views of
//   Cliviews in place of the windows), Runcontroller (when a run is over),
//   Linkdrain (the links' last traffic), Interruption (SIGINT and SIGTERM),
//   Runreport (the results and the JSON object), Unwrittenreport (what the
//   check of the whole file found), Wireobserver (--trace and the wire
//   figures).
// Shared pieces:         Options, Commonoptions and Serialoptions (what was
//   asked), Helpformat (--help), Clioutput, Progressdisplay and
//   Commandreport (stderr, stdout and the --json object), Processstreams
//   (closed streams and gone readers), Firmwarecheck (choosing the reader
//   and reading a firmware file of any format as a step does), Devicequery
//   (asking a device outside a run), Portdiagnosis (what is wrong with a
//   port, and what to do).

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "Builtinsimulator.h"
#include "Commandreport.h"
#include "Commands.h"
#include "Commonoptions.h"
#include "Errorboundary.h"
#include "Exitstatus.h"
#include "Ftd2xx.h"
#include "Helpformat.h"
#include "Interruption.h"
#include "Options.h"
#include "Processstreams.h"
#include "Profilecheck.h"
#include "Progressdisplay.h"
#include "Qtmessagewindow.h"
#include "Serialoptions.h"
#include "Stationsettings.h"

namespace {

bool AsksForJson(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--json") == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  PrepareStandardStreams();
  WatchInterruptions();
  CommonOptions common;
  FlashOptions flash;
  InspectOptions inspect;
  DemoOptions demo;
  StationOptions station;
  std::string flashGeometry, eepromGeometry;
  std::string formatName, binaryAddress;
  bool noLineTiming = false;

  CLI::App app{
      "Writes a firmware image (Intel HEX, Motorola S-record, ELF or raw binary) into a Modbus RTU "
      "bootloader device (server 247) behind an FTDI USB-serial adapter, as the Quarnel window does, "
      "without a window.",
      "quarnel-cli"};
  app.set_version_flag("--version", std::string("quarnel-cli ") + QUARNEL_VERSION);
  app.footer(ExitStatusTable());
  // Each command's help lists the common options it takes.
  app.formatter(std::make_shared<CommandHelpFormatter>());
  app.require_subcommand(1);
  app.fallthrough();  // common options may stand before or after the command

  app.add_option("--port", common.Ports,
                 "Serial port of an adapter (repeatable); the adapter list is exactly these ports, "
                 "as with QUARNEL_PORTS")
      ->type_name("PATH");
  app.add_option("--config", common.Config, "The device profile (default ./setup.ini)")->type_name("FILE");
  app.add_flag("--simulator", common.Simulator, "Add the built-in simulated device to the adapter list");
  app.add_flag("--no-line-timing", noLineTiming, "The built-in simulated device answers at once (faster)");
  app.add_flag("--json", common.Json,
               "Print exactly one JSON object on stdout, nothing else, whatever happens: exit_status, ok, message, "
               "reason, interrupted, warnings, and the command's results and figures");
  app.add_flag("--trace", common.Trace,
               "Print every frame in hex with a timestamp on stderr, for every command that talks to a device");
  app.add_flag("--quiet,-q", common.Quiet, "No progress and no notes; messages and results only");
  app.add_flag("--run", flash.RunApplication,
               "flash, station: answer Yes to \"Write successful. Would you like to run application ?\"");
  app.add_flag(
      "--fast", flash.FastReplyEnd,
      "flash, verify, start, erase, station: poll the device as soon as the link opens, end each reply as soon as "
      "the length its request implies is in with a good CRC, "
      "instead of after a read time-out of silence, and pace the poll after each programmed page by a "
      "delay learned from the device: about a quarter less time at 57600 bit/s. The default end of "
      "reply suits any device; the fast one a device that sends nothing after its reply's CRC");
  app.add_flag("--erase", flash.EraseFirst,
               "flash, station: erase the whole flash (the erase-all command) before the flash write step, and "
               "wait until the device answers again, so that no old firmware stays where the new image is blank. "
               "The EEPROM is not erased");
  app.add_flag(
      "--verify-all", flash.VerifyAll,
      "flash, verify, station: the verify steps compare every page of each section with the image, blank pages "
      "too, so that anything but the image on the board (old firmware, old EEPROM bytes) shows \"FALSE\"");
  app.add_flag("--allow-unwritten", flash.AllowUnwritten,
               "flash, station: write a firmware file even though some of its data will not be written: data that "
               "no memory of the device takes (outside both sections), or records after its end record. The whole "
               "file is checked before the first page; without this option such a file is refused, nothing is "
               "written, exit status 2");
  // CLI11's own number checks take "nan" and "inf", and print a 0 as a 300-digit bound.
  const CLI::Validator seconds(CheckSeconds, "SECONDS");
  app.add_option("--timeout", common.TimeoutSeconds,
                 "Time limit of the whole run in seconds (default 600); at the limit the run ends as on SIGINT: "
                 "nothing more is sent, the port is closed, stderr says what was written, exit status 4")
      ->check(seconds);

  app.add_option(
         "--connect-timeout", common.ConnectTimeoutSeconds,
         "flash, verify, start, erase, station: how long a found device may stay \"Connecting...\" before the run "
         "gives up (default 30)")
      ->check(seconds);

  app.add_option("--format", formatName,
                 "flash, verify, inspect, station: read the firmware as hex (Intel HEX), srec (Motorola S-record), elf "
                 "(the PT_LOAD "
                 "segments at their physical addresses) or bin (raw binary, with --address); without it the "
                 "file's first bytes decide between hex, srec and elf")
      ->type_name("FORMAT");
  app.add_option("--address", binaryAddress,
                 "flash, verify, inspect, station: the address of a raw binary's first byte (--format bin)")
      ->type_name("ADDRESS");

  // A station option, here so that it reads the same before or after the
  // command; CLI11's own number check prints a 300-digit bound.
  app.add_option("--settle", station.SettleSeconds,
                 "station: seconds without an answer before an answering board counts as a new one (default 2)")
      ->type_name("SECONDS")
      ->check(CLI::Validator(
          [](std::string& text) {
            double seconds = 0;
            return CheckSettleSeconds(text, &seconds);
          },
          "SECONDS"));
  SerialOptions serial;
  const auto serialOption = [&app](const char* name, std::optional<std::string>& into, const char* text,
                                   const char* typeName) {
    app.add_option_function<std::string>(
           name, [&into](const std::string& v) { into = v; }, text)
        ->type_name(typeName);
  };
  serialOption("--serial", serial.Placement,
               "flash, station: put a number of its own into every board's image at ADDRESS (inside the flash or "
               "EEPROM window) in BYTES bytes (1-8), little-endian (le, the default), big-endian (be) or as "
               "zero-padded decimal digits (ascii); the number is taken before the board's first page and never "
               "given twice",
               "ADDRESS:BYTES[:le|be|ascii]");
  serialOption("--serial-counter", serial.Counter,
               "flash, station: take the numbers from the counter FILE (it holds the next number; shared by "
               "stations under a lock)",
               "FILE");
  serialOption("--serial-start", serial.Start, "flash, station: the first number of a new --serial-counter FILE", "N");
  serialOption("--serial-step", serial.Step, "flash, station: the step of a new --serial-counter FILE (default 1)",
               "K");
  serialOption("--serial-list", serial.List,
               "flash, station: take the numbers from FILE, one a line (decimal or 0x hex), in order; FILE.state "
               "records how far it is used",
               "FILE");

  CLI::App* flashCmd =
      app.add_subcommand("flash", "Search the adapters, connect, write and verify the FIRMWARE file, report");
  flashCmd->add_option("FIRMWARE", flash.HexFile, "The firmware file to write: Intel HEX, S-record, ELF or raw binary")
      ->required()
      ->type_name("");

  CLI::App* verifyCmd = app.add_subcommand(
      "verify",
      "Search the adapters, connect, and have the device verify the FIRMWARE file page by page (the two verify "
      "steps alone); writes nothing");
  verifyCmd
      ->add_option("FIRMWARE", flash.HexFile, "The firmware file to verify: Intel HEX, S-record, ELF or raw binary")
      ->required()
      ->type_name("");

  CLI::App* startCmd = app.add_subcommand(
      "start", "Search the adapters, connect, and have the device start its application (\"Goto app.\")");

  CLI::App* eraseCmd = app.add_subcommand(
      "erase",
      "Search the adapters, connect, have the device erase its whole flash (\"EraseAll\") and wait until it "
      "answers again");

  CLI::App* listCmd =
      app.add_subcommand("list", "List the adapters and what answers on each: identification words and texts");

  CLI::App* inspectCmd =
      app.add_subcommand("inspect",
                         "Show what the FIRMWARE file holds for each section and which pages would be "
                         "sent; writes nothing");
  inspectCmd
      ->add_option("FIRMWARE", inspect.HexFile, "The firmware file to read: Intel HEX, S-record, ELF or raw binary")
      ->required()
      ->type_name("");
  inspectCmd->add_option("--flash", flashGeometry, "Flash section geometry instead of asking the device")
      ->type_name("START:PAGESIZE:PAGECOUNT[:KIND]");
  inspectCmd->add_option("--eeprom", eepromGeometry, "EEPROM section geometry instead of asking the device")
      ->type_name("START:PAGESIZE:PAGECOUNT[:KIND]");

  CLI::App* demoCmd = app.add_subcommand(
      "demo", "Start the built-in simulated device, flash the example firmware into it and check its memories");
  demoCmd->add_option("--firmware", demo.HexFile, "HEX file to flash instead of examples/firmware.hex")
      ->type_name("FILE.hex");

  CLI::App* stationCmd = app.add_subcommand(
      "station", "Flash the FIRMWARE file into the device on every adapter at once (board after board with --loop)");
  stationCmd
      ->add_option("FIRMWARE", station.HexFile, "The firmware file to write: Intel HEX, S-record, ELF or raw binary")
      ->type_name("");
  stationCmd
      ->add_option("--summary", station.SummaryFile,
                   "Print the counts per outcome, the yield and the mean time per board of a unit log")
      ->type_name("FILE");
  stationCmd->add_flag("--loop", station.Loop,
                       "Board after board: each adapter goes on with the next board once its board was away "
                       "for the settling time; until SIGINT or SIGTERM");
  stationCmd
      ->add_option("--log", station.LogFile,
                   "Append one JSON line per board started to FILE; a FILE ending in .sqlite or .db gets a row of "
                   "its units table instead, and postgresql://user@host:port/dbname a row in that database's")
      ->type_name("FILE");
  stationCmd
      ->add_option("--station-name", station.StationName,
                   "The station's name in a database log's rows (default: the host name)")
      ->type_name("NAME");
  stationCmd->add_flag("--any-device", station.AnyDevice,
                       "Start although the device profile has problems or there is none: every device that "
                       "answers may be written (without it the station refuses such a profile, exit 2)");

  // Under --json every run prints one object, also when the command line
  // itself is wrong; --help and --version print their text as usual.
  CommandReport report(AsksForJson(argc, argv));
  auto usage = [&report](const std::string& text) {
    std::fprintf(stderr, "error: %s\n", text.c_str());
    report.SetMessage(QString::fromLocal8Bit(text));
    return ToInt(report.Finish(ExitStatus::Usage, InterruptionSignal()));
  };
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    app.exit(e);
    report.SetMessage(QString::fromLocal8Bit(e.what()));
    return ToInt(report.Finish(ExitStatus::Usage));
  }
  common.SimulatorLineTiming = !noLineTiming;
  station.EraseFirst = flash.EraseFirst;
  station.VerifyAll = flash.VerifyAll;
  // Options that shape a write stand before or after the command that
  // writes; with any other command they would be a silent no-op.
  // Options that shape a write, or read the firmware, stand before or after
  // the command that takes them; with any other command they would be a
  // silent no-op.
  std::string command;
  for (const CLI::App* sub : app.get_subcommands()) command = sub->get_name();
  const bool summary = stationCmd->parsed() && !station.SummaryFile.empty();
  for (const CommonOptionUse& use : CommonOptionUses()) {
    if (!use.Refused || !app.count(use.Name)) continue;
    const bool readsFirmware = use.Name == "--format" || use.Name == "--address";
    if (!CommandTakes(command, use.Name) || (summary && readsFirmware)) return usage(AppliesOnlyText(use.Name));
  }
  {
    std::string error;
    FirmwareFormat format;
    const auto given = [&](const char* option, const std::string& value) {
      return app.count(option) ? std::optional<std::string>(value) : std::nullopt;
    };
    if (!ParseFirmwareFormat(given("--format", formatName), given("--address", binaryAddress), &format, &error))
      return usage(error);
    flash.Format = format;
    inspect.Format = format;
    station.Format = format;
  }
  station.AllowUnwritten = flash.AllowUnwritten;
  if (stationCmd->parsed() && station.SummaryFile.empty() && station.HexFile.empty())
    return usage("station: FIRMWARE is required (or --summary FILE)");
  if (app.count("--config") && demoCmd->parsed()) demo.Config = common.Config;
  if (inspectCmd->parsed()) {
    std::string error;
    if (!flashGeometry.empty()) {
      inspect.HaveFlash = ParseSectionGeometry(flashGeometry, &inspect.Flash, &error);
      if (!inspect.HaveFlash) return usage("--flash: " + error);
    }
    if (!eepromGeometry.empty()) {
      inspect.HaveEeprom = ParseSectionGeometry(eepromGeometry, &inspect.Eeprom, &error);
      if (!inspect.HaveEeprom) return usage("--eeprom: " + error);
    }
  }

  // A profile named outright must be there and be text: with none, every
  // device that answers would be accepted, which is not what a typo, a wrong
  // permission or a file saved as UTF-16 should lead to.
  const bool stationRun = stationCmd->parsed() && station.SummaryFile.empty();
  const bool usesProfile = flashCmd->parsed() || verifyCmd->parsed() || startCmd->parsed() || eraseCmd->parsed() ||
                           listCmd->parsed() || inspectCmd->parsed() || stationRun ||
                           // demo reads the bundled example unless a profile is named
                           (demoCmd->parsed() && app.count("--config"));
  if (usesProfile) {
    const TProfileFileCheck profile = CheckProfileFile(common.Config);
    const bool read = profile.State == TProfileFileCheck::fsRead;
    if (app.count("--config") && !read) return usage("--config " + common.Config + ": " + profile.Reason);
    if (app.count("--config") && !profile.NotText.empty())
      return usage("--config " + common.Config + ": not a text file (" + profile.NotText +
                   "); save it as UTF-8 or ASCII");
    if (!read && !demoCmd->parsed() && !common.Quiet) {
      const std::string text = "no " + common.Config + " here (" + profile.Reason +
                               "): the profile's defaults accept every device that answers (name one with --config)";
      std::fprintf(stderr, "warning: %s\n", text.c_str());
      report.AddWarning(QString::fromLocal8Bit(text));
    }
    // The window shows such a profile's problems once; the command line warns of each.
    for (const TProfileProblem& problem : profile.Problems) {
      const std::string text = common.Config + ": " + DescribeProfileProblem(problem);
      std::fprintf(stderr, "warning: %s\n", text.c_str());
      report.AddWarning(QString::fromLocal8Bit(text));
    }
    // A station writes board after board unattended: only on a profile that
    // refuses what its author meant it to.
    const std::string anyDevice = ", or give --any-device to write every device that answers";
    if (stationRun && !station.AnyDevice && !read)
      return usage("station: no device profile to check the boards against (" + common.Config + ": " + profile.Reason +
                   "); name one with --config" + anyDevice);
    if (stationRun && !station.AnyDevice && !profile.Problems.empty())
      return usage("station: the device profile " + common.Config + " has problems (warned of above); correct it" +
                   anyDevice);
  }

  if (serial.Any() && !flashCmd->parsed() && !stationRun) return usage("--serial applies only to flash and station");
  {
    std::string error;
    const int serialStatus = PrepareSerialNumbering(serial, &flash, &error);
    if (serialStatus == ToInt(ExitStatus::Usage)) return usage(error);
    if (serialStatus != 0) {
      std::fprintf(stderr, "error: %s\n", error.c_str());
      report.SetMessage(QString::fromLocal8Bit(error));
      return ToInt(report.Finish(static_cast<ExitStatus>(serialStatus), InterruptionSignal()));
    }
  }

  // --port names the adapter list over QUARNEL_PORTS.
  if (!common.Ports.empty()) FT_SetPortPaths(common.Ports);

  QCoreApplication qapp(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("quarnel-cli"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QUARNEL_VERSION));

  ProgressDisplay progress(ProgressDisplay::ModeFor(stderr, common.Quiet || listCmd->parsed()), stderr, [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  });
  CliOutput out(common.Json, common.Quiet, &progress, &report);
  TInterruptionNotifier interruptions;

  InstallQtMessageWindows([&out](std::exception_ptr error) { out.Error(DescribeError(error)); });

  std::unique_ptr<TBuiltInSimulator> simulator;
  if (common.Simulator && !demoCmd->parsed()) {
    simulator = StartBuiltInSimulator(common.SimulatorLineTiming);
    if (!simulator) {
      out.Error(QStringLiteral("the built-in simulated device could not be started"));
      UninstallQtMessageWindows();
      return ToInt(report.Finish(ExitStatus::Refused, InterruptionSignal()));
    }
    out.Info(QStringLiteral("simulated device on %1").arg(QString::fromStdString(simulator->PortPath())));
  }

  int status = ToInt(ExitStatus::Usage);
  if (flashCmd->parsed())
    status = RunFlashCommand(common, flash, out);
  else if (verifyCmd->parsed())
    status = RunVerifyCommand(common, flash, out);
  else if (startCmd->parsed())
    status = RunStartCommand(common, flash, out);
  else if (eraseCmd->parsed())
    status = RunEraseCommand(common, flash, out);
  else if (listCmd->parsed())
    status = RunListCommand(common, out);
  else if (inspectCmd->parsed())
    status = RunInspectCommand(common, inspect, out);
  else if (demoCmd->parsed())
    status = RunDemoCommand(common, demo, out);
  else if (stationCmd->parsed() && !station.SummaryFile.empty())
    status = RunStationSummary(station, out);
  else if (stationCmd->parsed())
    status = RunStationCommand(common, flash, station, out);

  simulator.reset();
  UninstallQtMessageWindows();
  // An interrupted command has closed its port and given its account; it
  // ends by the signal, so that the shell sees 130 or 143.
  const int signo = InterruptionSignal();
  status = ToInt(report.Finish(static_cast<ExitStatus>(status), signo));
  if (signo) EndBySignal(signo);
  return status;
}
