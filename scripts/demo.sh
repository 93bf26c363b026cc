#!/usr/bin/env bash
# The first thing to run on a fresh Debian 12 machine: installs the missing
# packages, configures build/ (Ninja, RelWithDebInfo) and builds quarnel-cli
# alone (the tests and the other programs are left for scripts/test.sh), then
# flashes the example firmware into the built-in simulated device with it.
# Extra arguments go to `quarnel-cli demo` (for example --trace or --json).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

echo "== configure build/ and build quarnel-cli"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target quarnel-cli

echo "== quarnel-cli demo"
exec build/bin/quarnel-cli demo "$@"
