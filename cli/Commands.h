#pragma once
// The commands of quarnel-cli, as one table: each command's own file
// registers it (its subcommand with its own options and help) and runs it.
// main registers every command, parses the command line once, checks it as
// the command given needs (Commandchecks.h), and runs that one. Each Run*
// returns its exit status and needs a QCoreApplication with Qt's message
// windows installed.

#include <functional>
#include <string>
#include <vector>

#include "Clioutput.h"
#include "Commandline.h"
#include "Options.h"
#include "Stationoptions.h"

namespace CLI {
class App;
}

// What a command needs of the program around it, once parsed.
struct CommandNeeds {
  bool Profile = true;          // reads the device profile: a --config named must be there and be text
  bool StationProfile = false;  // writes unattended: no profile, one with problems or one that compares no
                                // identification word, refused without --any-device
  bool Serial = false;          // takes --serial
  bool SerialList = false;      // takes --serial-list alone, as the list to load (serials import)
  bool FirmwareOptions = true;  // --format and --address, where the command takes them at all
  bool Simulator = true;        // --simulator starts the built-in device around it (demo starts its own)
  bool Progress = true;         // page progress on stderr
};

struct CliCommand {
  // Adds the command's subcommand, with its own options bound into `line`.
  std::function<CLI::App*(CLI::App& program, CommandLine& line)> Register;
  // Once parsed: what was given to the command, completed and checked; a
  // usage error, else empty. None: nothing to check.
  std::function<std::string(CommandLine& line)> Complete;
  std::function<CommandNeeds(const CommandLine& line)> Needs = [](const CommandLine&) { return CommandNeeds{}; };
  std::function<int(const CommandLine& line, CliOutput& out)> Run;
};

// Every command, in the order --help lists them.
std::vector<CliCommand> CliCommands();

// Each command's entry, from its own file.
CliCommand FlashCommand();
CliCommand VerifyCommand();
CliCommand StartCommand();
CliCommand EraseCommand();
CliCommand ListCommand();
CliCommand InspectCommand();
CliCommand DemoCommand();
CliCommand StationCommand();
CliCommand PackageCommand();
CliCommand SerialsCommand();

int RunFlashCommand(const CommonOptions& common, const FlashOptions& flash, CliOutput& out);
// The hidden Verify: the two verify steps of FIRMWARE against the device, nothing written.
int RunVerifyCommand(const CommonOptions& common, const FlashOptions& flash, CliOutput& out);
// "Goto app.": the device starts its application.
int RunStartCommand(const CommonOptions& common, const FlashOptions& flash, CliOutput& out);
// "EraseAll": the whole flash erased, then the wait until the device answers again.
int RunEraseCommand(const CommonOptions& common, const FlashOptions& flash, CliOutput& out);
int RunListCommand(const CommonOptions& common, CliOutput& out);
int RunInspectCommand(const CommonOptions& common, const InspectOptions& inspect, CliOutput& out);
int RunPackageCommand(const CommonOptions& common, const FlashOptions& flash, const PackageOptions& package,
                      CliOutput& out);
int RunDemoCommand(const CommonOptions& common, const DemoOptions& demo, CliOutput& out);
int RunStationSummary(const StationOptions& station, CliOutput& out);
int RunStationCommand(const CommonOptions& common, const FlashOptions& flash, const StationOptions& station,
                      CliOutput& out);
