#pragma once
// The options of quarnel-devsim that describe one board and its faults. The
// same set is read from the command line for every device, and again from
// each --device-option for the one device it names.

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "Devicestation.h"

struct TBoardOptions {
  TDeviceSetup Setup;
  std::vector<std::string> Idents, Objects;
  std::string Parity;  // empty: keep
  std::string VerifyMismatch;
  std::vector<std::string> ReportGeometry;
  int Address = -1, BootloaderVersion = -1, BootFlag = -1;
  bool NoLineTiming = false, AnyLine = false;
};

// Binds the board and fault options to `options`; its Setup holds the values
// that options not given keep.
void AddBoardOptions(CLI::App& app, TBoardOptions& options);
// Applies what the bound fields alone cannot say (names, pairs, flags that
// only switch off); false with the reason on bad input.
bool FinishBoardOptions(TBoardOptions& options, std::string* error);
