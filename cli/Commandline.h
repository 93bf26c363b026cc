#pragma once
// Everything the command line gives, as parsed from argv: the options common
// to the commands and each command's own, bound to the parser by
// AddProgramOptions (Programoptions.h) and the commands' registrations
// (Commands.h), then completed by the checks (Commandchecks.h).

#include <functional>
#include <string>

#include "Options.h"
#include "Serialoptions.h"
#include "Stationoptions.h"

struct CommandLine {
  CommonOptions Common;
  FlashOptions Flash;
  InspectOptions Inspect;
  DemoOptions Demo;
  PackageOptions Package;
  StationOptions Station;
  SerialOptions Serial;
  // As given, until the checks have read them.
  std::string FormatName;
  std::string BinaryAddress;
  std::string FlashGeometry;
  std::string EepromGeometry;
  bool NoLineTiming = false;
  std::string SerialsFile;  // serials import FILE
  // Whether an option was given at all (set once parsed).
  std::function<bool(const std::string& option)> Given = [](const std::string&) { return false; };
};
