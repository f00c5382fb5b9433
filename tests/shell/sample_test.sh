#!/usr/bin/env bash
# The sample game headless with its replayed events, as a newcomer's run
# does it: it must end with status 0 through its own end, past the choice,
# after a quick save by Shift+F2 and a quick load by Shift+F3 on the way.
# A second start then finds the save the choice scene wrote: the title
# offers "つづきから", the keyboard chooses it and the game goes on from the
# choice. Usage: sample_test.sh QUORIL GAME_DIR EVENTS
set -euo pipefail
quoril=$1
game=$2
events=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$game" "$work/game"
# Only this run's log and saves count: other tests and players run the
# game folder in place.
rm -rf "$work/game/debugout.log" "$work/game/savedata"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"
fail() { echo "$1"; echo "$log"; exit 1; }

# --max-ms only stops a game that would otherwise never end; the checks
# below tell its end from the game's own.
"$quoril" --headless --fixed-step 16 --max-ms 30000 --input "$events" "$work/game"
log=$(iconv -f CP932 -t UTF-8 "$work/game/debugout.log")
grep -q "hello: started 1 times" <<<"$log" || fail "not the game's first start"
grep -q "sprites: the scene ends" <<<"$log" || fail "the sprite scene did not end"
# The quick load of the second page resumes at the first page's save point.
[ "$(grep -c "story: page 1" <<<"$log")" -eq 2 ] || fail "the quick load did not go back to the first page"
grep -q "choice: answered はい" <<<"$log" || fail "the choice was not answered はい"
[ -f "$work/game/savedata/quoril_quick1.sav" ] || fail "Shift+F2 wrote no quick save"
grep -qx "QuickNum=1" "$work/config/quoril/QUORIL_SAMPLES/HELLO.ini" || fail "the quick save stored no QuickNum"
[ -f "$work/game/savedata/quoril_0001.sav" ] || fail "the choice scene wrote no save"

# Down from "はじめから" to "つづきから", Return; at the choice, N answers いいえ.
printf '%s\n' "300 key down Down" "330 key up Down" "500 key down Down" "530 key up Down" \
  "700 key down Return" "730 key up Return" "2500 key down N" "2530 key up N" >"$work/continue.events"
rm -f "$work/game/debugout.log"
"$quoril" --headless --fixed-step 16 --max-ms 30000 --input "$work/continue.events" "$work/game"
log=$(iconv -f CP932 -t UTF-8 "$work/game/debugout.log")
grep -q "hello: started 2 times" <<<"$log" || fail "the start counter did not count the second start"
grep -q "title: つづきから offered" <<<"$log" || fail "the title did not offer つづきから"
grep -q "hello: going on from the save before the choice" <<<"$log" || fail "つづきから was not chosen"
if grep -q "story: page" <<<"$log"; then fail "the story was told again instead of loading the save"; fi
grep -q "choice: answered いいえ" <<<"$log" || fail "the loaded game did not reach the choice"
echo "sample test passed"
