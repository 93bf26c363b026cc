#!/usr/bin/env bash
# Builds what the benchmarks need (release build in build-bench/, or $BUILD_DIR)
# and runs all of them, printing one report on standard output:
#   1. firmware file reading throughput (bench-hex) against objcopy and srec_cat,
#      in process and as whole processes (quarnel-cli inspect) with peak memory
#   2. per-transaction time of the link against libmodbus (quarnel-bench-link)
#   3. end-to-end flash time, its lower bound and floor, lost polls, and peak
#      resident sizes (bench/flash/flash_bench.py around quarnel-cli and
#      quarnel-devsim), one run per case: it exits 1 when --fast misses its goal
#   4. station time for 1, 2, 4 and 8 boards against one single flash, boards
#      per hour and peak resident size (bench/station/station_bench.py)
#   5. through a serial device server (ser2net's RFC 2217 accepter on loopback):
#      the full image's flash time against its strict bound and the server's
#      round trip per transaction, and a station of 4 network bays against one
# Options: --quick (fewer runs and transactions, for a first look), --runs N.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
runs=5
link_count=1000
hex_size=8
flash_page_ms=2,4,10
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) runs=1; link_count=200; hex_size=2; flash_page_ms=4 ;;
    --runs) runs=$2; shift ;;
    *) echo "usage: bench/run-benchmarks.sh [--quick] [--runs N]" >&2; exit 2 ;;
  esac
  shift
done

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARNEL_TESTS=OFF -DQUARNEL_BENCH=ON >/dev/null
cmake --build "$build" --target bench-hex quarnel-bench-link quarnel-cli quarnel-devsim quarnel >/dev/null
bin=$build/bin

echo "Quarnel benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) core(s), $(uname -srm)"
echo
echo "== 1. Firmware file reading =="
"$bin/bench-hex" --size "$hex_size" --runs "$runs" --cli "$bin/quarnel-cli"
echo
echo "== 2. Link: time per transaction =="
"$bin/quarnel-bench-link" --runs "$runs" --count "$link_count" 2>/dev/null
echo
echo "== 3. Flash through quarnel-cli =="
python3 "$root/bench/flash/flash_bench.py" --cli "$bin/quarnel-cli" --devsim "$bin/quarnel-devsim" \
  --gui "$bin/quarnel" --runs 1 --page-ms "$flash_page_ms" 2>/dev/null
echo
echo "== 4. Station: 1, 2, 4 and 8 boards against one =="
python3 "$root/bench/station/station_bench.py" --cli "$bin/quarnel-cli" --devsim "$bin/quarnel-devsim" \
  --runs "$runs" --page-ms 4 $([ "$runs" -eq 1 ] && echo "--pages 16") 2>/dev/null
echo
echo "== 5. Through a serial device server (ser2net, RFC 2217 on 127.0.0.1) =="
if command -v ser2net >/dev/null; then
  python3 "$root/bench/flash/flash_bench.py" --cli "$bin/quarnel-cli" --devsim "$bin/quarnel-devsim" \
    --runs 1 --images full --page-ms 2 --ports local,rfc2217 2>/dev/null || true
  python3 "$root/bench/station/station_bench.py" --cli "$bin/quarnel-cli" --devsim "$bin/quarnel-devsim" \
    --runs "$runs" --boards 4 --logs "" --page-ms 4 --ports rfc2217 $([ "$runs" -eq 1 ] && echo "--pages 16") 2>/dev/null
else
  echo "not measured: ser2net is missing (scripts/install-deps.sh installs it)"
fi
