#include "Commonoptions.h"

#include <algorithm>

namespace {

const std::vector<std::string> kDeviceCommands = {"flash", "verify", "start", "erase", "list", "inspect", "station"};
const std::vector<std::string> kSessionCommands = {"flash", "verify", "start", "erase", "demo", "station"};
const std::vector<std::string> kSerialCommands = {"flash", "station"};

}  // namespace

const std::vector<CommonOptionUse>& CommonOptionUses() {
  static const std::vector<CommonOptionUse> uses = {
      {"--port", kDeviceCommands},
      {"--config", {"flash", "verify", "start", "erase", "list", "inspect", "demo", "station"}},
      {"--simulator", kDeviceCommands},
      {"--no-line-timing", {"flash", "verify", "start", "erase", "list", "inspect", "demo", "station"}},
      {"--json", {}},
      {"--trace", {}},
      {"--quiet", {}},
      {"--run", {"flash", "station"}, true},
      {"--fast", {"flash", "verify", "start", "erase", "station"}, true},
      {"--erase", {"flash", "station"}, true},
      {"--verify-all", {"flash", "verify", "station"}, true},
      {"--allow-unwritten", {"flash", "station"}, true},
      {"--timeout", kSessionCommands},
      {"--connect-timeout", kSessionCommands},
      {"--format", {"flash", "verify", "inspect", "station", "package"}, true},
      {"--address", {"flash", "verify", "inspect", "station", "package"}, true},
      {"--trusted-key", {"flash", "verify", "station", "package"}},
      {"--settle", {"station"}, true},
      // With another command a usage error of their own (Commandchecks.cpp).
      {"--serial", kSerialCommands},
      {"--serial-counter", kSerialCommands},
      {"--serial-start", kSerialCommands},
      {"--serial-step", kSerialCommands},
      // serials import loads the list it names.
      {"--serial-list", {"flash", "station", "serials"}},
      {"--serial-over-data", kSerialCommands},
  };
  return uses;
}

bool CommandTakes(const std::string& command, const std::string& name) {
  for (const CommonOptionUse& use : CommonOptionUses()) {
    if (use.Name != name) continue;
    return use.Commands.empty() || std::find(use.Commands.begin(), use.Commands.end(), command) != use.Commands.end();
  }
  return true;
}

std::string AppliesOnlyText(const std::string& name) {
  std::string list;
  for (const CommonOptionUse& use : CommonOptionUses()) {
    if (use.Name != name) continue;
    for (size_t i = 0; i < use.Commands.size(); ++i) {
      if (i > 0) list += i + 1 == use.Commands.size() ? " and " : ", ";
      list += use.Commands[i];
    }
  }
  return name + " applies only to " + list;
}
