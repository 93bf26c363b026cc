#include "Devsimprogram.h"

#include "Deviceini.h"

namespace {

// "INDEX:OPTIONS" of --device-option.
bool SplitDeviceOption(const std::string& s, size_t count, size_t* index, std::string* options) {
  const auto colon = s.find(':');
  uint64_t i = 0;
  if (colon == std::string::npos || !ParseUnsigned(s.substr(0, colon), count - 1, &i)) return false;
  *index = static_cast<size_t>(i);
  *options = s.substr(colon + 1);
  return true;
}

}  // namespace

std::string Indexed(const std::string& path, bool indexed, size_t index) {
  if (path.empty() || !indexed) return path;
  return path + std::to_string(index);
}

void AddProgramOptions(CLI::App& program, TDevsimOptions& o) {
  program.add_option("--count", o.Count, "Serve this many devices, each on its own terminal (paths one per line)")
      ->check(CLI::Range(1, 64));
  program
      .add_option("--link", o.LinkPath,
                  "Also make a symbolic link with this path to the terminal "
                  "(with --count, PATH0, PATH1, ...)")
      ->type_name("PATH");
  program
      .add_option("--device", o.DeviceFile,
                  "Device description (INI: [Identification] [Objects] [Flash] [Eeprom] [Bootloader])")
      ->check(CLI::ExistingFile);
  program.add_flag("--trace", o.Trace, "Print every frame (time in s, direction, hex) to standard error");
  program
      .add_option("--dump-flash", o.DumpFlash,
                  "At exit, write the flash memory to this file (with --count, index appended)")
      ->type_name("FILE");
  program
      .add_option("--dump-eeprom", o.DumpEeprom,
                  "At exit, write the EEPROM memory to this file (with --count, index appended)")
      ->type_name("FILE");
  program
      .add_option("--state", o.StateFile,
                  "At exit, write the counters as JSON to this file (with --count, index appended)")
      ->type_name("FILE");
  program
      .add_option("--load-flash", o.LoadFlash, "Start with the flash holding this binary file (from its first byte)")
      ->type_name("FILE");
  program
      .add_option("--load-eeprom", o.LoadEeprom, "Start with the EEPROM holding this binary file (from its first byte)")
      ->type_name("FILE");
  program
      .add_option("--device-option", o.DeviceOptions,
                  "Options for one device only, e.g. 2:--never-answer or \"1:--ident VendorId=7 --answer-late 5\" "
                  "(repeatable)")
      ->type_name("INDEX:OPTIONS");
  program
      .add_option("--swap-every", o.SwapEvery,
                  "Every S seconds each device's board is swapped for the next one "
                  "(also on SIGUSR1, for all devices)")
      ->check(CLI::NonNegativeNumber);
  program.add_option("--swap-silence", o.SwapSilence, "How long a swap leaves the device silent, in seconds (3)")
      ->check(CLI::NonNegativeNumber);
}

bool MakeDeviceSetups(const TDevsimOptions& o, TBoardOptions& board, std::vector<TDeviceSetup>* setups,
                      std::string* error) {
  if (!o.DeviceFile.empty() && !LoadDeviceIni(o.DeviceFile, &board.Setup.Config, error)) return false;
  // Options given on the command line win over the device file.
  if (!FinishBoardOptions(board, error)) return false;

  // Each device its own serial number, then its own options.
  setups->clear();
  for (size_t i = 0; i < o.Count; ++i) {
    TDeviceSetup setup = board.Setup;
    setup.Config.Identification[kSerialNoWord] = static_cast<uint16_t>(setup.Config.Identification[kSerialNoWord] + i);
    setups->push_back(setup);
  }
  std::vector<std::string> perDevice(o.Count);
  for (const std::string& s : o.DeviceOptions) {
    size_t index = 0;
    std::string options;
    if (!SplitDeviceOption(s, o.Count, &index, &options)) {
      *error = "--device-option " + s + ": expected INDEX:OPTIONS with INDEX 0 to " + std::to_string(o.Count - 1);
      return false;
    }
    perDevice[index] += " " + options;
  }
  for (size_t i = 0; i < o.Count; ++i) {
    if (perDevice[i].empty()) continue;
    CLI::App one{"options of one device"};
    TBoardOptions device;
    device.Setup = (*setups)[i];
    AddBoardOptions(one, device);
    try {
      one.parse(perDevice[i], false);
    } catch (const CLI::ParseError& e) {
      *error = "--device-option for device " + std::to_string(i) + ": " + e.what();
      return false;
    }
    if (!FinishBoardOptions(device, error)) {
      *error = "--device-option for device " + std::to_string(i) + ": " + *error;
      return false;
    }
    (*setups)[i] = device.Setup;
  }
  for (TDeviceSetup& setup : *setups) setup.Faults.SwapSilenceMs = static_cast<int>(o.SwapSilence * 1000.0);
  return true;
}
