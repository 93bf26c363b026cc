#!/usr/bin/env bash
# The bash completion of quarnel-cli against the program it completes: the
# commands, the options before and after a command, and the file names that
# FILE.hex, FILE and PATH arguments complete to.
#
# Usage: completion_test.sh QUARNEL_CLI COMPLETION_FILE
set -u
cli=$1
completion=$2

# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion || { echo "FAIL: bash-completion is not installed"; exit 1; }
# shellcheck disable=SC1090
source "$completion"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch board.hex board.elf board.srec notes.txt
mkdir firmware

# Completes the command line "quarnel-cli WORDS..." whose last word is being typed.
complete_words() {
  COMP_WORDS=("$cli" "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _quarnel_cli 2>/dev/null
  printf ' %s ' "${COMPREPLY[@]}"
}

failures=0
# words typed | must be offered | must not be offered
cases=(
  "''|flash verify start list inspect demo|--port board.hex"
  "fl|flash|list demo"
  "--co|--config --connect-timeout|--port --json"
  "-|--port --json --quiet -q --help|flash"
  "flash ''|board.hex board.elf board.srec firmware|notes.txt flash"
  "verify ''|board.hex board.elf board.srec firmware|notes.txt verify"
  "--format ''|hex srec elf bin|board.hex"
  "flash --|--port --run --help|--flash --eeprom --firmware"
  "inspect --|--flash --eeprom --port|--firmware"
  "demo --firmware ''|board.hex firmware|notes.txt board.elf"
  "--config ''|board.hex notes.txt firmware|flash"
  "--port ''|board.hex notes.txt|flash"
  "--timeout ''||board.hex flash"
  "--json flash board.hex --tr|--trace|--timeout"
  "station board.hex --an|--any-device|--run"
)
for case in "${cases[@]}"; do
  IFS='|' read -r typed wanted unwanted <<<"$case"
  eval "words=($typed)"
  offered=$(complete_words "${words[@]}")
  for w in $wanted; do
    [[ $offered == *" $w "* ]] || { echo "FAIL: quarnel-cli $typed<TAB> does not offer $w (offers:$offered)"; failures=$((failures + 1)); }
  done
  for w in $unwanted; do
    [[ $offered != *" $w "* ]] || { echo "FAIL: quarnel-cli $typed<TAB> offers $w (offers:$offered)"; failures=$((failures + 1)); }
  done
done
complete -p quarnel-cli >/dev/null 2>&1 || { echo "FAIL: no completion is registered for quarnel-cli"; failures=$((failures + 1)); }

if [[ $failures -eq 0 ]]; then echo "completion: ok"; else echo "completion: $failures failures"; fi
[[ $failures -eq 0 ]]
