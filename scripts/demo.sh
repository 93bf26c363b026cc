#!/usr/bin/env bash
# The first thing to run on a fresh Debian 12 machine: installs the missing
# packages, configures and builds build/ (Ninja, RelWithDebInfo), then flashes
# the example firmware into the built-in simulated device with quarnel-cli.
# Extra arguments go to `quarnel-cli demo` (for example --trace or --json).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

echo "== configure and build build/"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"

echo "== quarnel-cli demo"
exec build/bin/quarnel-cli demo "$@"
