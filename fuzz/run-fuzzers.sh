#!/usr/bin/env bash
# Usage: run-fuzzers.sh [SECONDS [NAME...]]
# Builds the libFuzzer harnesses with clang in build-fuzz and runs each (or
# only the NAMEs given) for SECONDS (default 60). The committed seeds in fuzz/corpus/NAME start each run;
# what the fuzzer adds goes to build-fuzz/corpus/NAME, crashes to
# build-fuzz/artifacts/NAME/. Prints executions and time per harness; exits
# non-zero when any harness crashed or failed to build.
# A harness fuzzes on one thread, so QUARNEL_FUZZ_JOBS of them (default: one
# per processor) run side by side, each still for its SECONDS.
set -euo pipefail

seconds="${1:-60}"
shift || true
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUARNEL_FUZZ_BUILD:-$root/build-fuzz}"

if [ $# -gt 0 ]; then
  harnesses=("$@")
else
  mapfile -t harnesses < <(sed -n 's/^quarnel_add_fuzzer(\([A-Za-z0-9_-]*\).*/\1/p' "$root/fuzz/Harnesses.cmake")
fi
if [ ${#harnesses[@]} -eq 0 ]; then
  echo "run-fuzzers: no harness listed in fuzz/Harnesses.cmake" >&2
  exit 1
fi

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUARNEL_FUZZ=ON -DQUARNEL_SANITIZE="address;undefined" \
  -DQUARNEL_GUI=OFF -DQUARNEL_CLI=OFF -DQUARNEL_TESTS=OFF >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log" >&2; exit 1; }
cmake --build "$build" --target "${harnesses[@]/#/fuzz-}"

# Runs one harness and writes its summary line to $build/fuzz-NAME.result.
fuzz_one() {
  local name=$1
  local corpus="$build/corpus/$name"
  local artifacts="$build/artifacts/$name"
  local log="$build/fuzz-$name.log"
  mkdir -p "$corpus" "$artifacts"
  echo "run-fuzzers: fuzz-$name for $seconds s"
  local start rc elapsed execs
  start=$(date +%s)
  set +e
  "$build/bin/fuzz-$name" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$artifacts/" "$corpus" "$root/fuzz/corpus/$name" >"$log" 2>&1
  rc=$?
  set -e
  elapsed=$(( $(date +%s) - start ))
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ $rc -ne 0 ]; then
    printf '%-16s %12s execs %6s s   CRASH (exit %s, see %s)\n' "fuzz-$name" "${execs:-?}" "$elapsed" "$rc" "$log" \
      >"$build/fuzz-$name.result"
    grep -E '^==[0-9]+==|SUMMARY|runtime error|fuzz-[a-z]+:|Test unit written' "$log" | head -20 >&2 || true
  else
    printf '%-16s %12s execs %6s s   ok\n' "fuzz-$name" "${execs:-?}" "$elapsed" >"$build/fuzz-$name.result"
  fi
}

fuzz_jobs="${QUARNEL_FUZZ_JOBS:-$(nproc)}"
for name in "${harnesses[@]}"; do
  rm -f "$build/fuzz-$name.result"
  while [ "$(jobs -rp | wc -l)" -ge "$fuzz_jobs" ]; do
    wait -n || true
  done
  fuzz_one "$name" &
done
wait

# A harness with no result line died before it could write one.
status=0
echo
for name in "${harnesses[@]}"; do
  if [ -f "$build/fuzz-$name.result" ]; then
    cat "$build/fuzz-$name.result"
    grep -q ' ok$' "$build/fuzz-$name.result" || status=1
  else
    echo "fuzz-$name: no result (see $build/fuzz-$name.log)"
    status=1
  fi
done
exit $status
