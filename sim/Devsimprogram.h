#pragma once
// What quarnel-devsim is asked to do, besides each board's options
// (Devsimoptions.h): how many devices, their links, the device file, the
// per-device options, the swaps, what to load at the start and write at the
// end; and the device setups these make.

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "Devicestation.h"
#include "Devsimoptions.h"

struct TDevsimOptions {
  size_t Count = 1;
  bool Several = false;  // --count given: every file name gets its device's index
  std::string LinkPath, DeviceFile, DumpFlash, DumpEeprom, StateFile, LoadFlash, LoadEeprom;
  bool Trace = false;
  std::vector<std::string> DeviceOptions;
  double SwapEvery = 0, SwapSilence = 3;
};

// Binds the program's own options to `o` (the board's are AddBoardOptions').
void AddProgramOptions(CLI::App& program, TDevsimOptions& o);

// The setup of every device: the device file, then the command line's board
// options over it, each device its own serial number, then its own
// --device-option. false with the reason (without the program's name).
bool MakeDeviceSetups(const TDevsimOptions& o, TBoardOptions& board, std::vector<TDeviceSetup>* setups,
                      std::string* error);

// The name of device `index`'s file: the index appended when several devices run.
std::string Indexed(const std::string& path, bool indexed, size_t index);
