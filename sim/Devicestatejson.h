#pragma once
// The device's counters as a JSON object, for --state.

#include <string>

#include "Devicecounters.h"

std::string DeviceStateJson(const TDeviceCounters& counters);
