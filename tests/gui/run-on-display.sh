#!/usr/bin/env bash
# Runs a command on a real X display of its own: a fresh Xvfb server, bare or
# with Debian's openbox window manager, so the windows meet the activation,
# focus and stacking of a desktop that the offscreen platform never shows.
#
#   run-on-display.sh bare|openbox COMMAND [ARG ...]
#
# The command sees DISPLAY, QT_QPA_PLATFORM=xcb and QUARNEL_TEST_DISPLAY (the
# kind of display); its exit status is this script's. QUARNEL_TEST_SCREEN sets
# the screen's size (1280x1024 when unset). Xvfb picks a free display itself, so runs side by side do not meet.
set -euo pipefail

mode=${1:?usage: run-on-display.sh bare|openbox COMMAND [ARG ...]}
shift
case "$mode" in
  bare | openbox) ;;
  *) echo "run-on-display: the display is bare or openbox, not $mode" >&2; exit 2 ;;
esac
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "run-on-display: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done
if [ "$mode" = openbox ] && ! command -v openbox >/dev/null; then
  echo "run-on-display: openbox is missing (scripts/install-deps.sh)" >&2
  exit 2
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to a minute for a condition: the machine may be busy.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 600); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  echo "run-on-display: $what did not come up" >&2
  exit 2
}

# Xvfb writes the display number it took to the descriptor once it listens.
exec {displayfd}>"$work/display"
Xvfb -displayfd "$displayfd" -screen 0 "${QUARNEL_TEST_SCREEN:-1280x1024}x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec {displayfd}>&-
wait_for "Xvfb" test -s "$work/display"
export DISPLAY=":$(head -n 1 "$work/display")"

if [ "$mode" = openbox ]; then
  # openbox runs its start-up command once it manages the screen.
  openbox --sm-disable --startup "touch $work/managing" >"$work/openbox.log" 2>&1 &
  pids+=($!)
  wait_for "openbox" test -e "$work/managing"
fi

export QT_QPA_PLATFORM=xcb
export QUARNEL_TEST_DISPLAY=$mode
status=0
"$@" || status=$?
if [ "$status" -ne 0 ]; then
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 20 "$log"; } >&2
  done
fi
exit "$status"
