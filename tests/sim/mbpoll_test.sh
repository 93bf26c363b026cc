#!/usr/bin/env bash
# mbpoll, a Modbus RTU master written elsewhere, against quarnel-devsim: it
# reads the identification block and writes the result registers with
# function 16 (two values) and function 6 (one value), and reads them back.
# Usage: mbpoll_test.sh QUARNEL_DEVSIM [MBPOLL]
set -u
devsim=$1
mbpoll=${2:-$(command -v mbpoll || true)}
if [ -z "$mbpoll" ] || [ ! -x "$mbpoll" ]; then
  echo "mbpoll is not installed: skipped"
  exit 77
fi

work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
"$devsim" --state "$work/state.json" --link "$work/port" >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 1 200); do
  [ -s "$work/out" ] && break
  sleep 0.05
done
port=$(head -n 1 "$work/out")
[ -e "$port" ] || { echo "FAIL: quarnel-devsim printed no terminal path"; cat "$work/err"; exit 1; }
[ "$(readlink "$work/port")" = "$port" ] || { echo "FAIL: --link did not point at $port"; exit 1; }

line=(-m rtu -a 247 -b 57600 -P none -s 2 -d 8 -t 4 -0 -1 -o 5)
fail=0
# Values of "[reg]: value" lines, in order, one per line.
values() { sed -n 's/^\[\([0-9]*\)\]:[[:space:]]*\(-\{0,1\}[0-9]*\).*/\1=\2/p'; }

expect() {  # name, expected "reg=value ..." list, actual
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: expected [$2] got [$3]"
    fail=1
  else
    echo "ok: $1"
  fi
}

got=$("$mbpoll" "${line[@]}" -r 4112 -c 16 "$port" | values | tr '\n' ' ')
expect "identification block" \
  "4112=20820 4113=1 4114=16 4115=2 4116=259 4117=512 4118=1234 4119=66 4120=256 4121=257 4122=5678 4123=1415 4124=16 4125=2560 4126=2026 4127=3096 " \
  "$got"

"$mbpoll" "${line[@]}" -r 4165 "$port" 4660 22136 >"$work/w16" 2>&1 || { echo "FAIL: write of two registers"; cat "$work/w16"; fail=1; }
got=$("$mbpoll" "${line[@]}" -r 4165 -c 2 "$port" | values | tr '\n' ' ')
expect "two registers written with function 16" "4165=4660 4166=22136 " "$got"

"$mbpoll" "${line[@]}" -r 4166 "$port" 0 >"$work/w6" 2>&1 || { echo "FAIL: write of one register"; cat "$work/w6"; fail=1; }
got=$("$mbpoll" "${line[@]}" -r 4165 -c 2 "$port" | values | tr '\n' ' ')
expect "one register written with function 6" "4165=4660 4166=0 " "$got"

# An unmapped register is refused with an exception, not answered with a value.
if "$mbpoll" "${line[@]}" -r 4132 "$port" >"$work/bad" 2>&1 && values <"$work/bad" | grep -q .; then
  echo "FAIL: unmapped register 4132 returned a value"
  fail=1
else
  echo "ok: unmapped register refused"
fi

kill -TERM "$pid"
wait "$pid"
rc=$?
[ "$rc" -eq 0 ] || { echo "FAIL: quarnel-devsim exited with $rc after SIGTERM"; fail=1; }
[ ! -e "$work/port" ] || { echo "FAIL: the --link symlink was left behind"; fail=1; }
grep -q '"baud": 57600, "data_bits": 8, "parity": "N", "stop_bits": 2' "$work/state.json" ||
  { echo "FAIL: state does not record 57600 8N2"; cat "$work/state.json"; fail=1; }
grep -q '"exception_replies": 1,' "$work/state.json" ||
  { echo "FAIL: state does not record the one exception"; cat "$work/state.json"; fail=1; }
exit $fail
