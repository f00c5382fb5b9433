#!/usr/bin/env bash
# A windowed run of the sample game on a virtual X server, recorded with
# --record and driven through X: a click on the title's "はじめから", a
# click on each page of the story, then the choice by pointing at both
# answers, the Left arrow and Return. The recording, replayed headless, must reach the same end: the
# same lines in the debug log, the same answer.
# Only the hover lines may differ: which positions a poll sees depends on
# where the cycles fall between two pointer moves, and a replay's cycles
# fall elsewhere than the recorded run's (the clicks and keys are kept until
# taken, so they never depend on it).
# Usage: record_replay_test.sh QUORIL GAME_DIR
set -euo pipefail
quoril=$1
game=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$game" "$work/game"
rm -rf "$work/game/debugout.log" "$work/game/savedata"
mkdir -p "$work/run"
chmod 700 "$work/run"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"

# The log's lines without their time stamps and call chains. A virtual
# server may have no sound device: the notice of that is the one line only
# a windowed run can write.
lines() {
  iconv -f CP932 -t UTF-8 "$1" | grep -E '^[0-9]{6}_[0-9]{4} ' | cut -d' ' -f2- | grep -v 'DirectSound' || true
}
logged() { [ -f "$work/game/debugout.log" ] && lines "$work/game/debugout.log" | grep -qF "$1"; }
# Waits for a line, then a little more: a virtual server has no sound card,
# so the windowed run plays no sounds and does not wait for them, while the
# headless replay does (the click's effect), which moves its scenes later by
# as much; input given well after a scene starts lands inside it in both.
waitFor() {
  for _ in $(seq 1200); do logged "$1" && { sleep 0.4; return 0; }; sleep 0.05; done
  echo "the game never logged: $1"; exit 1
}

"$quoril" --record "$work/run.events" "$work/game" 2>"$work/run.err" &
pid=$!
win=$(timeout 60 xdotool search --sync --onlyvisible --name "Quoril Hello" | head -1)
waitFor "hello: waiting for a click or a key"
xdotool mousemove --window "$win" 300 200 click 1
# The story's two pages, a click each.
waitFor "story: page 1"
xdotool mousemove --window "$win" 300 200 click 1
waitFor "story: page 2"
xdotool mousemove --window "$win" 300 200 click 1
waitFor "choice: はい or いいえ?"
xdotool mousemove --window "$win" 200 350
waitFor "choice: pointing at はい"
xdotool mousemove --window "$win" 440 350
waitFor "choice: pointing at いいえ"
xdotool key --window "$win" Left
waitFor "choice: left いいえ"
sleep 0.2
xdotool key --window "$win" Return
for _ in $(seq 900); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "the windowed game did not end"; kill -9 "$pid"; exit 1
fi
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "the windowed game ended with $status"; cat "$work/run.err"; exit 1; }
# The start counter is eternal: the replay is the game's second start, and
# its title offers "つづきから" from the save the windowed run made.
outcome() {
  lines "$1" | grep -v -e "choice: pointing at" -e "choice: left" -e "hello: started" -e "つづきから offered" || true
}
outcome "$work/game/debugout.log" >"$work/windowed.txt"
grep -q "choice: answered はい" "$work/windowed.txt" || { echo "the windowed game was not answered"; cat "$work/windowed.txt"; exit 1; }

rm -f "$work/game/debugout.log"
# --max-ms only stops a replay that would otherwise never end.
"$quoril" --headless --max-ms 60000 --input "$work/run.events" "$work/game"
outcome "$work/game/debugout.log" >"$work/replayed.txt"
if ! diff "$work/windowed.txt" "$work/replayed.txt"; then
  echo "the replay did not reach the same end"; cat "$work/run.events"; exit 1
fi
echo "record and replay test passed"
