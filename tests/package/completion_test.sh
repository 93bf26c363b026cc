#!/usr/bin/env bash
# The bash completion of quarnel-cli, quarnel-devsim and quarnel against the
# programs it completes: the commands, the options before and after a
# command (each offered once), a command's own commands (package create,
# verify, inspect) and their options, and the file names that FILE.hex,
# FIRMWARE, PACKAGE, FILE.qpkg, PUBLIC.pem, PRIVATE.pem, FILE and PATH
# arguments complete to.
#
# Usage: completion_test.sh COMPLETION_FILE QUARNEL_CLI [QUARNEL_DEVSIM [QUARNEL]]
set -u
completion=$1
cli=$2
devsim=${3:-}
gui=${4:-}

# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion || { echo "FAIL: bash-completion is not installed"; exit 1; }
# shellcheck disable=SC1090
source "$completion"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch board.hex board.elf board.srec notes.txt release.qpkg release.pem
mkdir firmware

# Completes the command line "PROGRAM WORDS..." whose last word is being typed.
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  QT_QPA_PLATFORM=offscreen _quarnel_complete 2>/dev/null
  printf ' %s ' "${COMPREPLY[@]}"
}

failures=0
# program | words typed | must be offered | must not be offered
cases=(
  "$cli|''|flash verify start erase list inspect demo station|--port board.hex"
  "$cli|fl|flash|list demo"
  "$cli|--co|--config --connect-timeout|--port --json"
  "$cli|-|--port --json --quiet -q --help|flash"
  "$cli|flash ''|board.hex board.elf board.srec release.qpkg firmware|notes.txt flash"
  "$cli|package ''|create verify inspect|board.hex flash"
  "$cli|package cr|create|verify"
  "$cli|package create --|--profile --firmware-version --key --notes --output --help|create verify"
  "$cli|package create ''|board.hex board.elf firmware|notes.txt release.pem create"
  "$cli|package create --key ''|release.pem firmware|board.hex release.qpkg"
  "$cli|package create board.hex -o ''|release.qpkg firmware|board.hex release.pem"
  "$cli|package verify ''|release.qpkg firmware|board.hex notes.txt"
  "$cli|package inspect --|--json --trusted-key|--profile --key"
  "$cli|--trusted-key ''|release.pem firmware|board.hex release.qpkg"
  "$cli|station --re|--require-signed|--run"
  "$cli|verify ''|board.hex board.elf board.srec firmware|notes.txt verify"
  "$cli|--format ''|hex srec elf bin|board.hex"
  "$cli|flash --|--port --run --help|--flash --eeprom --firmware"
  "$cli|inspect --|--flash --eeprom --port|--firmware"
  "$cli|demo --firmware ''|board.hex firmware|notes.txt board.elf"
  "$cli|--config ''|board.hex notes.txt firmware|flash"
  "$cli|--port ''|board.hex notes.txt|flash"
  "$cli|--timeout ''||board.hex flash"
  "$cli|--json flash board.hex --tr|--trace|--timeout"
  "$cli|station --se|--settle|--summary"
  "$cli|station board.hex --an|--any-device|--run"
  "$cli|station board.hex --control ''|unix: tcp://127.0.0.1:|board.hex"
  "$cli|station board.hex --control-token-file ''|notes.txt board.hex|unix:"
)
[[ -n $devsim ]] && cases+=(
  "$devsim|--|--count --link --trace --state --help|flash"
  "$devsim|--dump-flash ''|board.hex notes.txt|--count"
  "$devsim|--link ''|board.hex firmware|--count"
)
[[ -n $gui ]] && cases+=(
  "$gui|--|--simulator --port --station --loop --settle --log --help|--flash"
  "$gui|--port ''|board.hex notes.txt|--station"
  "$gui|''|board.hex release.qpkg firmware|notes.txt --station"
  "$gui|--log ''|board.hex notes.txt|--station"
)
for case in "${cases[@]}"; do
  IFS='|' read -r program typed wanted unwanted <<<"$case"
  eval "words=($typed)"
  offered=$(complete_words "$program" "${words[@]}")
  shown="$(basename "$program") $typed"
  for w in $wanted; do
    [[ $offered == *" $w "* ]] || { echo "FAIL: $shown<TAB> does not offer $w (offers:$offered)"; failures=$((failures + 1)); }
  done
  for w in $unwanted; do
    [[ $offered != *" $w "* ]] || { echo "FAIL: $shown<TAB> offers $w (offers:$offered)"; failures=$((failures + 1)); }
  done
  twice=$(tr -s ' ' '\n' <<<"$offered" | sed '/^$/d' | sort | uniq -d | tr '\n' ' ')
  [[ -z $twice ]] || { echo "FAIL: $shown<TAB> offers $twice more than once"; failures=$((failures + 1)); }
done
# After any command, every option the program and the command take is offered once.
for command in flash verify start erase list inspect demo station; do
  offered=$(complete_words "$cli" "$command" "-")
  twice=$(tr -s ' ' '\n' <<<"$offered" | sed '/^$/d' | sort | uniq -d | tr '\n' ' ')
  [[ -z $twice ]] || { echo "FAIL: quarnel-cli $command -<TAB> offers $twice more than once"; failures=$((failures + 1)); }
  [[ $offered == *" -h "* && $offered == *" --json "* ]] ||
    { echo "FAIL: quarnel-cli $command -<TAB> does not offer -h and --json (offers:$offered)"; failures=$((failures + 1)); }
done
for program in quarnel-cli quarnel quarnel-devsim; do
  complete -p "$program" >/dev/null 2>&1 || { echo "FAIL: no completion is registered for $program"; failures=$((failures + 1)); }
done

if [[ $failures -eq 0 ]]; then echo "completion: ok"; else echo "completion: $failures failures"; fi
[[ $failures -eq 0 ]]
