#pragma once
// The machine's adapter list as the adapter layer sees it.

#include <optional>
#include <string>
#include <vector>

#include "Ftd2xx.h"

namespace ftd2xx_posix {

// The paths given with FT_SetPortPaths, else QUARNEL_PORTS when set, else the
// FTDI ports found in sysfs; then the extra ports given with FT_SetExtraPorts.
std::vector<FT_PortInfo> BuildPortList();

// The tty ports whose USB device has FTDI's vendor id, ordered by port name
// (ttyUSB2 before ttyUSB10). `sysClassTty` is /sys/class/tty outside tests.
std::vector<FT_PortInfo> EnumerateFtdiPorts(const std::string& sysClassTty, const std::string& devDir);

// The sysfs attribute directory of a tty device path, or "" (a pseudo-terminal).
std::string SysfsDeviceDir(const std::string& resolvedPath);

void SetExtraPorts(const std::vector<std::string>& paths);
void SetNamedPorts(const std::optional<std::vector<std::string>>& paths);

}  // namespace ftd2xx_posix
