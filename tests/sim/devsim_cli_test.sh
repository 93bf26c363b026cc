#!/usr/bin/env bash
# quarnel-devsim as a program: a device file and options shape the board,
# memories and counters are written at exit, bad input is refused with a
# reason and a non-zero status, and an existing file is never replaced by --link.
# Usage: devsim_cli_test.sh QUARNEL_DEVSIM [MBPOLL]
set -u
devsim=$1
mbpoll=${2:-}
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail=0
check() {  # description, command...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; fail=1; fi
}

start() {  # options...; sets pid and port
  # The last run's output goes first: the shell empties the file only once
  # the child runs, and the wait below must not read the old port meanwhile
  # and signal a child that has not yet become the simulator.
  rm -f "$work/out"
  "$devsim" "$@" >"$work/out" 2>"$work/err" &
  pid=$!
  for _ in $(seq 1 1200); do  # up to 60 s: sanitizer builds on a busy machine start slowly
    [ -s "$work/out" ] && break
    sleep 0.05
  done
  port=$(head -n 1 "$work/out")
}

stop() {  # signal; returns the exit status
  kill "-$1" "$pid"
  wait "$pid"
  local rc=$?
  pid=
  return $rc
}

# A board from a device file, on a small flash, instant line.
cat >"$work/board.ini" <<'INI'
[Identification]
VendorId=0x1A2B
[Flash]
PageSize=128
PageCount=4
[Eeprom]
PageSize=16
PageCount=2
INI
start --device "$work/board.ini" --no-line-timing --ident Date1=77 --dump-flash "$work/flash.bin" \
  --dump-eeprom "$work/eeprom.bin" --state "$work/state.json" --trace
check "prints the terminal path first" test -c "$port"
if [ -n "$mbpoll" ] && [ -x "$mbpoll" ]; then
  out=$("$mbpoll" -m rtu -a 247 -b 57600 -P none -s 2 -d 8 -t 4 -0 -1 -o 5 -r 4112 -c 16 "$port")
  check "device file sets VendorId" grep -q '^\[4112\]:[[:space:]]*6699' <<<"$out"
  check "option sets Date1 over the file" grep -q '^\[4127\]:[[:space:]]*77' <<<"$out"
  check "trace shows the request" grep -q '< F7 03 10 10 00 10 55 95' "$work/err"
fi
check "SIGINT ends it with status 0" stop INT
check "flash dump has the configured size" test "$(stat -c %s "$work/flash.bin")" -eq 512
check "EEPROM dump has the configured size" test "$(stat -c %s "$work/eeprom.bin")" -eq 32
check "erased memories dump as 0xFF" cmp -s "$work/flash.bin" <(head -c 512 /dev/zero | tr '\0' '\377')
check "state is written" grep -q '"application_started": false' "$work/state.json"

# A preloaded flash comes back in the dump.
head -c 100 /dev/urandom >"$work/image.bin"
start --flash-pages 1 --load-flash "$work/image.bin" --dump-flash "$work/back.bin" --no-line-timing
check "SIGTERM ends it with status 0" stop TERM
check "preloaded bytes are in the flash" cmp -s -n 100 "$work/image.bin" "$work/back.bin"
check "the rest of the flash stays erased" cmp -s -i 100:0 -n 156 "$work/back.bin" <(head -c 156 /dev/zero | tr '\0' '\377')
head -c 300 /dev/zero >"$work/big.bin"
"$devsim" --flash-pages 1 --load-flash "$work/big.bin" >/dev/null 2>"$work/err"
check "an image larger than the flash is refused" test $? -ne 0
check "the reason gives both sizes" grep -q "300 bytes, the flash holds 256" "$work/err"

# Bad input: refused before anything starts.
printf '[Flash]\nPageSize=odd\n' >"$work/bad.ini"
"$devsim" --device "$work/bad.ini" >"$work/out" 2>"$work/err"
rc=$?
check "bad device file is refused" test "$rc" -ne 0
check "the reason names the line" grep -q "line 2: 'odd' is not a number" "$work/err"
"$devsim" --ident Colour=1 >/dev/null 2>"$work/err"
check "unknown identification word is refused" test $? -ne 0
"$devsim" --verify-mismatch 3:1 >/dev/null 2>"$work/err"
check "verify mismatch in a section that does not exist is refused" test $? -ne 0
"$devsim" --flash-page-size 7 >/dev/null 2>"$work/err"
check "odd page size is refused" test $? -ne 0

# Several devices: one terminal each, links and files with the index
# appended, options for one device only, SIGUSR1 swaps every board.
start --count 3 --link "$work/bay" --no-line-timing --state "$work/bay.json" --swap-silence 0 \
  --device-option "1:--ident SerialNo=900 --never-answer" --device-option "2:--ident VendorId=0x0BAD"
for _ in $(seq 1 1200); do [ "$(wc -l <"$work/out")" -ge 3 ] && break; sleep 0.05; done
check "three terminal paths, one per line" test "$(grep -c '^/dev/' "$work/out")" -eq 3
check "links PATH0 to PATH2 name the three terminals" \
  test "$(readlink "$work/bay0")$(readlink "$work/bay1")$(readlink "$work/bay2")" = "$(tr -d '\n' <"$work/out")"
if [ -n "$mbpoll" ] && [ -x "$mbpoll" ]; then
  # A generous reply time-out: a loaded machine is slow to schedule the device.
  read_words() { "$mbpoll" -m rtu -a 247 -b 57600 -P none -s 2 -d 8 -t 4 -0 -1 -o "${3:-5}" -r "$2" -c 1 "$1" 2>/dev/null; }
  check "device 0 keeps the common serial number" grep -q '^\[4118\]:[[:space:]]*1234' <<<"$(read_words "$work/bay0" 4118)"
  check "device 2 has the next serial number" grep -q '^\[4118\]:[[:space:]]*1236' <<<"$(read_words "$work/bay2" 4118)"
  check "device 2 has its own vendor id" grep -q '^\[4112\]:[[:space:]]*2989' <<<"$(read_words "$work/bay2" 4112)"
  check "device 1 is silent" test -z "$(read_words "$work/bay1" 4118 1 | grep '^\[')"
  kill -USR1 "$pid"
  for _ in $(seq 1 600); do
    read_words "$work/bay0" 4118 1 | grep -q '^\[4118\]:[[:space:]]*1237' && break
    sleep 0.1
  done
  check "after SIGUSR1 device 0 is the next board" grep -q '^\[4118\]:[[:space:]]*1237' <<<"$(read_words "$work/bay0" 4118)"
fi
check "SIGINT ends the station with status 0" stop INT
check "each device writes its own state" test -s "$work/bay.json0" -a -s "$work/bay.json1" -a -s "$work/bay.json2"
check "the links are removed at exit" test ! -e "$work/bay0" -a ! -L "$work/bay1"
if [ -n "$mbpoll" ] && [ -x "$mbpoll" ]; then
  check "the state lists both boards of device 0" \
    python3 -c 'import json,sys; b=json.load(open(sys.argv[1]))["boards"]; sys.exit([x["serial_no"] for x in b] != [1234, 1237])' \
    "$work/bay.json0"
fi
"$devsim" --count 2 --device-option "2:--never-answer" >/dev/null 2>"$work/err"
check "a device option for a device that does not exist is refused" test $? -ne 0
check "the reason gives the indices" grep -q "INDEX 0 to 1" "$work/err"
"$devsim" --count 2 --device-option "0:--flash-page-size 7" >/dev/null 2>"$work/err"
check "a bad device option is refused" test $? -ne 0

# --link never replaces a file that is not a link.
echo keep >"$work/precious"
"$devsim" --link "$work/precious" >/dev/null 2>"$work/err"
check "--link onto an existing file fails" test $? -ne 0
check "the existing file is untouched" grep -q keep "$work/precious"
exit $fail
