#pragma once
// The device's counters as a JSON object, for --state.

#include <string>
#include <vector>

#include "Devicecounters.h"
#include "Devicesimulator.h"

// With `boards`, also the list of every board the device has been, with its
// serial number and what was programmed into it.
std::string DeviceStateJson(const TDeviceCounters& counters,
                            const std::vector<TDeviceSimulator::TBoardRecord>& boards = {});
