// quarnel-devsim: simulated bootloader devices, each on a pseudo-terminal.
// The terminals' paths are printed one per line; the devices serve until
// SIGINT or SIGTERM (or until all of them have hung up), then write what was
// asked of them at exit. SIGUSR1 swaps every device's board for the next.

#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "Devsimoptions.h"
#include "Devsimprogram.h"
#include "Devsimserve.h"

int main(int argc, char** argv) {
  // Named outright, so "Usage:" shows the program's name and not the path it was started by.
  CLI::App app{"Simulated Quarnel bootloader devices, each on a pseudo-terminal", "quarnel-devsim"};
  app.set_version_flag("--version", std::string("quarnel-devsim ") + QUARNEL_VERSION);
  TDevsimOptions options;
  TBoardOptions board;
  board.Setup.Config = DefaultDeviceConfig();
  AddProgramOptions(app, options);
  AddBoardOptions(app, board);

  CLI11_PARSE(app, argc, argv);
  options.Several = app.count("--count") > 0;

  std::vector<TDeviceSetup> setups;
  std::string error;
  if (!MakeDeviceSetups(options, board, &setups, &error)) {
    std::cerr << "quarnel-devsim: " << error << "\n";
    return 2;
  }
  return ServeDevices(options, setups);
}
