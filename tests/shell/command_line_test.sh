#!/usr/bin/env bash
# Command lines that cannot work are refused in one line on standard error
# with a non-zero status, never a crash or a run that cannot end: quoril's
# own (status 2; 1 for an output file it cannot write) and the tools'.
# Usage: command_line_test.sh BIN_DIR GAME_DIR
set -euo pipefail
bin=$1
game=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$game" "$work/game"
rm -rf "$work/game/debugout.log" "$work/game/savedata"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"
touch "$work/file"
failed=0
# expect STATUS PROGRAM ARGS...: the status, and one line that names the program.
expect() {
  local want=$1 program=$2
  shift 2
  local status=0
  "$bin/$program" "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
  local lines
  lines=$(wc -l <"$work/err")
  if [ "$status" -ne "$want" ] || [ "$lines" -ne 1 ] || ! grep -q "^$program: " "$work/err"; then
    echo "$program $*: status $status (want $want), $lines lines:"; cat "$work/err"; failed=1
  fi
}
g="$work/game"
expect 2 quoril --headless "$work/missing"
expect 2 quoril --headless "$work/file"
expect 2 quoril --headless --no-such-option "$g"
expect 2 quoril --headless --max-ms
expect 2 quoril --headless --max-ms 99999999999999999999 "$g"
expect 2 quoril --headless --fixed-step -1 "$g"
expect 2 quoril --headless --fixed-step 2147483648 "$g"
expect 2 quoril --headless --fixed-step 0 --max-ms 1000 "$g"
expect 2 quoril --headless --frames 1x "$g"
expect 2 quoril --headless "$g" "$g"
expect 2 quoril --headless --input "$work/missing" "$g"
expect 2 quoril --headless --input "$work" "$g"
expect 2 quoril --headless --record "$work/missing/r.events" "$g"
expect 1 quoril --headless --max-ms 100 --screenshot "$work/missing/s.png" "$g"
expect 1 quoril --headless --max-ms 100 --audio-out "$work" "$g"
for value in 1e12 nan inf 0 -1 1x; do
  expect 2 quoril-tone --seconds "$value" "$work/t.wav"
done
expect 2 quoril-tone --rate 1e10 "$work/t.wav"
expect 2 quoril-tone --channels 65537 "$work/t.wav"
expect 2 quoril-tone --hz nan "$work/t.wav"
expect 1 quoril-tone "$work/missing/t.wav"
[ "$failed" -eq 0 ] && echo "command line test passed"
exit "$failed"
