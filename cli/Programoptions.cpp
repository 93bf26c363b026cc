#include "Programoptions.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>

#include "Exitstatus.h"
#include "Helpformat.h"
#include "Stationsettings.h"

namespace {

// What the program is, its help's layout, and where its options stand.
void DescribeProgram(CLI::App& program) {
  program.description(
      "Writes a firmware image (Intel HEX, Motorola S-record, ELF or raw binary) into a Modbus RTU "
      "bootloader device (server 247) behind an FTDI USB-serial adapter, as the Quarnel window does, "
      "without a window.");
  program.set_version_flag("--version", std::string("quarnel-cli ") + QUARNEL_VERSION);
  program.footer(ExitStatusTable());
  // Each command's help lists the common options it takes.
  program.formatter(std::make_shared<CommandHelpFormatter>());
  program.require_subcommand(1);
  program.fallthrough();  // common options may stand before or after the command
}

// The adapters and the device: which ports, which profile, which keys.
void AddDeviceOptions(CLI::App& program, CommandLine& line) {
  program
      .add_option(
          "--port", line.Common.Ports,
          Described("A serial or network port of an adapter (repeated)",
                    "Serial port of an adapter (repeatable), or a serial device server's port rfc2217://HOST:PORT "
                    "(Telnet, RFC 2217) or tcp://HOST:PORT (raw bytes); the adapter list is exactly these ports, "
                    "the network ones after the local ones, as with QUARNEL_PORTS"))
      ->type_name("PATH");
  program
      .add_option(
          "--trusted-key", line.Common.TrustedKeys,
          Described("A public key whose packages are trusted",
                    "flash, verify, station, package: a public key (PEM) whose release packages are trusted "
                    "(repeatable), beside the *.pem files of /etc/quarnel/trusted-keys (QUARNEL_TRUSTED_KEYS names "
                    "another folder)"))
      ->type_name("PUBLIC.pem");
  program.add_option("--config", line.Common.Config, "The device profile (default ./setup.ini)")->type_name("FILE");
  program.add_flag(
      "--simulator", line.Common.Simulator,
      Described("Add the built-in simulated device", "Add the built-in simulated device to the adapter list"));
  program.add_flag("--no-line-timing", line.NoLineTiming,
                   Described("The simulated device answers at once (faster)",
                             "The built-in simulated device answers at once (faster)"));
}

// What a command prints.
void AddOutputOptions(CLI::App& program, CommandLine& line) {
  program.add_flag(
      "--json", line.Common.Json,
      Described("Print one JSON object on stdout, nothing else",
                "Print exactly one JSON object on stdout, nothing else, whatever happens: exit_status, ok, message, "
                "reason, interrupted, warnings, and the command's results and figures"));
  program.add_flag(
      "--trace", line.Common.Trace,
      Described("Print every frame in hex on stderr",
                "Print every frame in hex with a timestamp on stderr, for every command that talks to a device"));
  program.add_flag("--quiet,-q", line.Common.Quiet,
                   Described("Messages and results only, no progress or notes",
                             "No progress and no notes; messages and results only"));
}

// How a run writes: the answers it gives and the steps it adds.
void AddRunOptions(CLI::App& program, CommandLine& line) {
  program.add_flag(
      "--run", line.Flash.RunApplication,
      Described("Start the application after a good write",
                "flash, station: answer Yes to \"Write successful. Would you like to run application ?\""));
  program.add_flag(
      "--fast", line.Flash.FastReplyEnd,
      Described(
          "Poll at once and end replies by length (faster)",
          "flash, verify, start, erase, station: poll the device as soon as the link opens, end each reply as soon as "
          "the length its request implies is in with a good CRC, "
          "instead of after a read time-out of silence, and pace the poll after each programmed page by a "
          "delay learned from the device: about a quarter less time at 57600 bit/s. The default end of "
          "reply suits any device; the fast one a device that sends nothing after its reply's CRC"));
  program.add_flag(
      "--erase", line.Flash.EraseFirst,
      Described("Erase the whole flash before writing",
                "flash, station: erase the whole flash (the erase-all command) before the flash write step, and "
                "wait until the device answers again, so that no old firmware stays where the new image is blank. "
                "The EEPROM is not erased"));
  program.add_flag(
      "--verify-all", line.Flash.VerifyAll,
      Described(
          "Verify every page, blank ones too",
          "flash, verify, station: the verify steps compare every page of each section with the image, blank pages "
          "too, so that anything but the image on the board (old firmware, old EEPROM bytes) shows \"FALSE\""));
  program.add_flag(
      "--allow-unwritten", line.Flash.AllowUnwritten,
      Described("Write a file even if some data stays unwritten",
                "flash, station: write a firmware file even though some of its data will not be written: data that "
                "no memory of the device takes (outside both sections), or records after its end record. The whole "
                "file is checked before the first page; without this option such a file is refused, nothing is "
                "written, exit status 2"));
}

// The time limits of a run and of its connection.
void AddTimeLimits(CLI::App& program, CommandLine& line) {
  // CLI11's own number checks take "nan" and "inf", and print a 0 as a 300-digit bound.
  const CLI::Validator seconds(CheckSeconds, "SECONDS");
  program
      .add_option(
          "--timeout", line.Common.TimeoutSeconds,
          Described("Time limit of the whole run (default 600 s)",
                    "Time limit of the whole run in seconds (default 600); at the limit the run ends as on SIGINT: "
                    "nothing more is sent, the port is closed, stderr says what was written, exit status 4"))
      ->check(seconds);

  program
      .add_option(
          "--connect-timeout", line.Common.ConnectTimeoutSeconds,
          Described(
              "Time a device has to connect (default 30 s)",
              "flash, verify, start, erase, station: how long a found device may stay \"Connecting...\" before the run "
              "gives up, and how long a network port's host may take to answer (default 30)"))
      ->check(seconds);
}

// How the firmware file reads.
void AddFormatOptions(CLI::App& program, CommandLine& line) {
  program
      .add_option(
          "--format", line.FormatName,
          Described(
              "The firmware's format: hex, srec, elf or bin",
              "flash, verify, inspect, station: read the firmware as hex (Intel HEX), srec (Motorola S-record), elf "
              "(the PT_LOAD "
              "segments at their physical addresses) or bin (raw binary, with --address); without it the "
              "file's first bytes decide between hex, srec and elf"))
      ->type_name("FORMAT");
  program
      .add_option("--address", line.BinaryAddress,
                  Described("The address of a raw binary's first byte",
                            "flash, verify, inspect, station: the address of a raw binary's first byte (--format bin)"))
      ->type_name("ADDRESS");
}

// The station's settling time.
void AddStationOptions(CLI::App& program, CommandLine& line) {
  // A station option, here so that it reads the same before or after the
  // command; CLI11's own number check prints a 300-digit bound.
  program
      .add_option(
          "--settle", line.Station.SettleSeconds,
          Described("Seconds of silence before a new board (default 2)",
                    "station: seconds without an answer before an answering board counts as a new one (default 2)"))
      ->type_name("SECONDS")
      ->check(CLI::Validator(
          [](std::string& text) {
            double seconds = 0;
            return CheckSettleSeconds(text, &seconds);
          },
          "SECONDS"));
}

// A number of its own for every board.
void AddSerialOptions(CLI::App& program, CommandLine& line) {
  const auto serialOption = [&program](const char* name, std::optional<std::string>& into, const std::string& text,
                                       const char* typeName) {
    program
        .add_option_function<std::string>(
            name, [&into](const std::string& v) { into = v; }, text)
        ->type_name(typeName);
  };
  serialOption(
      "--serial", line.Serial.Placement,
      Described("Put a number of its own into each board's image",
                "flash, station: put a number of its own into every board's image at ADDRESS (inside the flash or "
                "EEPROM window) in BYTES bytes (1-8), little-endian (le, the default), big-endian (be) or as "
                "zero-padded decimal digits (ascii); the number is taken before the board's first page and never "
                "given twice"),
      "ADDRESS:BYTES[:le|be|ascii]");
  serialOption("--serial-counter", line.Serial.Counter,
               Described("Take the numbers from a counter FILE or database",
                         "flash, station: take the numbers from the counter FILE (it holds the next number; shared by "
                         "the stations of one machine under a lock), or from the counter NAME in the table "
                         "serial_counters of postgresql://user@host:port/dbname#NAME (\"serial\" without #NAME), "
                         "shared by the stations of any number of machines: each number is committed in a transaction "
                         "of its own before the board's first page, and never given twice"),
               "FILE");
  serialOption("--serial-start", line.Serial.Start,
               Described("The first number of a new counter FILE",
                         "flash, station: the first number of a new --serial-counter FILE"),
               "N");
  serialOption("--serial-step", line.Serial.Step,
               Described("The step of a new counter FILE (default 1)",
                         "flash, station: the step of a new --serial-counter FILE (default 1)"),
               "K");
  serialOption(
      "--serial-list", line.Serial.List,
      Described(
          "Take the numbers from a list FILE, one a line",
          "flash, station: take the numbers from FILE, one a line (decimal or 0x hex, each once), in order; FILE.state "
          "holds the numbers given, and the list's top must still hold them in that order; or from the list NAME "
          "that quarnel-cli serials import loaded into postgresql://user@host:port/dbname#NAME, shared by the "
          "stations of any number of machines"),
      "FILE");
  program.add_flag(
      "--serial-over-data", line.Serial.OverData,
      Described("Let the number overwrite the file's own data",
                "flash, station: write the --serial number even where the firmware file has data of its own; "
                "without it a number whose bytes would overwrite the file's data is refused before the first "
                "board, exit status 2"));
}

}  // namespace

void AddProgramOptions(CLI::App& program, CommandLine& line) {
  DescribeProgram(program);
  AddDeviceOptions(program, line);
  AddOutputOptions(program, line);
  AddRunOptions(program, line);
  AddTimeLimits(program, line);
  AddFormatOptions(program, line);
  AddStationOptions(program, line);
  AddSerialOptions(program, line);
}
