#pragma once
// What the whole command line must satisfy before the command given runs:
// the common options it takes, the firmware's format, the command's own
// checks, the device profile (a profile named outright must be there and be
// text; its problems are warned of), and the serial numbers. A refusal is
// printed and goes into the --json report.

#include <optional>
#include <string>

#include "Commandline.h"
#include "Commandreport.h"
#include "Commands.h"

// Prints the usage error and ends the report with exit status 2.
int UsageError(CommandReport& report, const std::string& text);

// `command` is the name of the command given. Nothing: it may run; else the
// exit status it ends with, the refusal reported.
std::optional<int> CheckCommandLine(const std::string& command, const CliCommand& entry, CommandLine& line,
                                    CommandReport& report);
