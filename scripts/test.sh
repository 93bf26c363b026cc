#!/usr/bin/env bash
# The test command: installs what is missing, builds, runs every test, makes
# the Debian package and checks it with lintian; then
# the same suite under AddressSanitizer + UndefinedBehaviorSanitizer, all but
# the widget tests under ThreadSanitizer, and a bounded run of every fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
# Most tests spend their time waiting on a pseudo-terminal's line timing or a
# simulated device's answer, not computing: ctest runs four per processor
# (up to 16, or one per processor beyond that), which keeps two cores busy
# without making the timing tests late.
test_jobs=$((jobs * 4 < 16 ? jobs * 4 : (jobs > 16 ? jobs : 16)))
test_jobs=${QUARNEL_TEST_JOBS:-$test_jobs}
# Under ThreadSanitizer every test runs several times slower and the
# pseudo-terminal timings get tight: half as many at once, never fewer than
# one per processor.
tsan_jobs=$((test_jobs / 2 > jobs ? test_jobs / 2 : jobs))
tsan_jobs=${QUARNEL_TEST_JOBS:-$tsan_jobs}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

step() { echo; echo "== $*"; }

# Runs ctest and adds its counts to the totals printed at the end.
passed=0
failed=0
run_ctest() {
  local log
  log=$(mktemp)
  local status=0
  ctest "$@" 2>&1 | tee "$log" || status=$?
  local summary
  summary=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  rm -f "$log"
  if [ -n "$summary" ]; then
    local bad total
    bad=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
    total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$summary")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
  fi
  return "$status"
}

step "build and test (RelWithDebInfo)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
run_ctest --test-dir build --output-on-failure -j"$test_jobs" --timeout 600

# The Debian package of the build above (the installed-tree test already
# unpacked and used one); lintian must find no error in it.
step "Debian package and lintian"
rm -f build/quarnel_*.deb
cmake --build build --target package
lintian --fail-on error --display-info build/quarnel_*.deb

if [ "${QUARNEL_SKIP_SANITIZERS:-0}" != "1" ]; then
  step "build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DQUARNEL_SANITIZE="address;undefined"
  cmake --build build-asan -j"$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_ctest --test-dir build-asan --output-on-failure -j"$test_jobs" --timeout 900

  # The application logic and the command line run on Qt Core's event loop,
  # whose hand-over goes through mutexes the sanitizer sees: they are checked
  # too. The windows and their tests are not built: Qt's widgets start Qt's
  # own pooled threads, whose uninstrumented atomics the sanitizer cannot
  # see, and every report from them lies wholly inside Qt.
  step "build and test the threaded core and the application logic with ThreadSanitizer"
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DQUARNEL_SANITIZE=thread -DQUARNEL_GUI=OFF
  cmake --build build-tsan -j"$jobs"
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    run_ctest --test-dir build-tsan --output-on-failure -j"$tsan_jobs" --timeout 900
fi

# The committed corpus already ran as the fuzz.* tests above; here every
# harness also fuzzes for a bounded time (QUARNEL_FUZZ_SECONDS each, 0 to
# skip), and a crash fails the run (its input is in build-fuzz/artifacts/).
fuzz_seconds=${QUARNEL_FUZZ_SECONDS:-60}
if [ "$fuzz_seconds" != "0" ]; then
  step "fuzz every harness for $fuzz_seconds s"
  bash fuzz/run-fuzzers.sh "$fuzz_seconds"
fi

echo
echo "tests: $passed passed, $failed failed"
