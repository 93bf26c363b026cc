#pragma once
// quarnel-devsim's devices from their start to their end: loaded as asked,
// started on their pseudo-terminals with the links to them, their paths
// printed, served until SIGINT or SIGTERM (or until all have hung up) with
// the board swaps, then stopped, their links removed and their memories and
// counters written as asked.

#include <vector>

#include "Devicestation.h"
#include "Devsimprogram.h"

// The program's exit status: 0, 1 when a device or a file at the end failed,
// 2 when a file to load was unusable.
int ServeDevices(const TDevsimOptions& o, const std::vector<TDeviceSetup>& setups);
