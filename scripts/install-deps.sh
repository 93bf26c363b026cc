#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests, the Debian package and the benchmarks need.
# Runs apt-get as root, through sudo otherwise; packages already present are left alone.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-l10n-tools qt6-translations-l10n  # lrelease/lupdate for our translations; Qt's own German texts
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  libcli11-dev
  libssl-dev libzip-dev nlohmann-json3-dev openssl  # release packages: Ed25519 signatures, the zip, the manifest
  srecord binutils
  binutils-powerpc-linux-gnu  # links test firmware as ELF of either byte order and class
  mbpoll libmodbus-dev
  xvfb xauth openbox xdotool
  fonts-liberation2 fonts-wine
  python3 python3-jsonschema  # the --json report is checked against its schema
  libqt6sql6-sqlite libqt6sql6-psql  # station --log FILE.sqlite and postgresql://
  postgresql-15  # the database log's tests run a server of their own
  ser2net  # the network ports' tests put a serial device server in front of the simulator
  python3-serial  # ... and read the simulator through it with a second RFC 2217 client
  dpkg-dev lintian desktop-file-utils appstream man-db help2man bash-completion
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package is present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  run=()
elif command -v sudo >/dev/null 2>&1; then
  run=(sudo)
else
  echo "install-deps: these packages are missing and I am neither root nor able to use sudo:" >&2
  echo "  ${missing[*]}" >&2
  echo "install them with: apt-get install ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${run[@]}" apt-get update -qq
"${run[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
