#!/usr/bin/env bash
# Usage: tests/soak/soak.sh [BUILD_DIR]
# Builds quarnel-soak in BUILD_DIR (default build) and runs it: 200 flashes
# pressing Write on a connected window, then 200 flashes each starting the
# application anew, printing resident memory and open descriptors at the
# start, every 50 flashes and at the end. Fails when either grows.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target quarnel-soak
"$build/bin/quarnel-soak"
