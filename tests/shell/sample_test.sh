#!/usr/bin/env bash
# The sample game headless with its replayed events, as a newcomer's run
# does it: it must end with status 0 through its own end, past the choice.
# Usage: sample_test.sh QUORIL GAME_DIR EVENTS
set -euo pipefail
quoril=$1
game=$2
events=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$game" "$work/game"
# Only this run's log counts: other tests run the game folder in place.
rm -f "$work/game/debugout.log"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"
"$quoril" --headless --fixed-step 16 --input "$events" "$work/game"
log=$(iconv -f CP932 -t UTF-8 "$work/game/debugout.log")
grep -q "sprites: the scene ends" <<<"$log" || { echo "the sprite scene did not end"; echo "$log"; exit 1; }
grep -q "choice: answered はい" <<<"$log" || { echo "the choice was not answered はい"; echo "$log"; exit 1; }
if grep -q "nobody answered" <<<"$log"; then
  echo "the game ended by its timeout, not by the replayed events"; exit 1
fi
echo "sample test passed"
