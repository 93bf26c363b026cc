#pragma once
// The exit statuses of quarnel-cli and how a run's messages and results map
// onto them. Scripts on a production line branch on these numbers, so they
// are fixed: do not renumber.

#include <QString>
#include <array>
#include <optional>

enum class ExitStatus : int {
  Ok = 0,               // every step that had data passed, at least one section written
  StepFailed = 1,       // a step reported "FALSE", or nothing was written (all "SKIP")
  Usage = 2,            // bad command line, or the HEX file cannot be used
  Refused = 3,          // no matching device, or device/bootloader refused before writing
  NoAnswer = 4,         // the device stopped answering or the line failed during the run
  DeviceException = 5,  // the device answered a request with a Modbus exception
};

constexpr int ToInt(ExitStatus s) { return static_cast<int>(s); }

// The status a message of the main window ends the run with, or nothing when
// the message does not end a run (questions, notes).
std::optional<ExitStatus> StatusOfMainMessage(const QString& text);

// The status of a run that reached the report, from the four result captions
// ("OK", "FALSE", "SKIP", "---") in the order flash write, EEPROM write,
// flash verify, EEPROM verify.
ExitStatus StatusOfResults(const std::array<QString, 4>& results);

// The table printed under --help.
const char* ExitStatusTable();
