#!/usr/bin/env bash
# The real SDL window on a virtual X server: a key, a click and the close
# question driven through X, each run recorded and the recording replayed
# headless to the same end. The key and the click choose the title's
# "はじめから"; the game then waits on the story, and --max-ms ends those
# runs (in a window as headless) once the game has seen them. Usage:
# window_test.sh QUORIL GAME_DIR
set -euo pipefail
quoril=$1
game=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$game" "$work/game"
rm -rf "$work/game/savedata"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"

# Runs quoril in a window with --record and the options in $options, does
# "$@" with xdotool once the title waits for its choice, and checks that
# the game ended with status 0.
drive() {
  local name=$1
  shift
  rm -f "$work/game/debugout.log"
  # shellcheck disable=SC2086
  "$quoril" $options --record "$work/$name.events" "$work/game" 2>"$work/$name.err" &
  local pid=$!
  local win
  win=$(timeout 60 xdotool search --sync --onlyvisible --name "Quoril Hello" | head -1)
  for _ in $(seq 600); do
    iconv -f CP932 -t UTF-8 "$work/game/debugout.log" 2>/dev/null | grep -q "waiting for a click" && break
    sleep 0.1
  done
  "$@" "$win"
  # Closing ends the game at once, --max-ms after its game time; a slow
  # machine may take its time starting, so give up only much later.
  for _ in $(seq 900); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "$name: the game did not end"; kill -9 "$pid"; exit 1
  fi
  local status=0
  wait "$pid" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$name: quoril ended with $status"; cat "$work/$name.err"; exit 1
  fi
}
key() { xdotool key --window "$1" Return; }
click() { xdotool mousemove --window "$1" 300 200 click 1; }
# Alt+F4 posts the close; the question box appears (a window of the same
# title); a click on its first button answers Yes.
close_window() {
  xdotool key --window "$1" alt+F4
  sleep 1
  local w
  for w in $(xdotool search --onlyvisible --class ''); do
    [ "$w" = "$1" ] && continue
    [ "$(xdotool getwindowname "$w")" = "Quoril Hello" ] || continue
    xdotool mousemove --window "$w" 70 85 click 1
  done
}
# A termination signal while the close question is open ends the box (SDL
# shows it in a process of its own) and then the game through the exit
# sequence, without an answer: the system file is written and no box is
# left behind. `pid` is drive's.
terminate_at_question() {
  xdotool key --window "$1" alt+F4
  local w boxes=0
  for _ in $(seq 100); do
    for w in $(xdotool search --onlyvisible --class ''); do
      [ "$w" = "$1" ] && continue
      [ "$(xdotool getwindowname "$w")" = "Quoril Hello" ] && boxes=1
    done
    [ "$boxes" = 1 ] && break
    sleep 0.1
  done
  [ "$boxes" = 1 ] || { echo "terminate: no close question"; exit 1; }
  kill -TERM "$pid"
}

options="--max-ms 8000"
drive key key
grep -q "key down Return" "$work/key.events" || { echo "key: no key recorded"; cat "$work/key.events"; exit 1; }
grep -q "input received" <(iconv -f CP932 -t UTF-8 "$work/game/debugout.log") || { echo "key: the game did not see it"; exit 1; }

drive click click
grep -q "button down left" "$work/click.events" || { echo "click: no click recorded"; cat "$work/click.events"; exit 1; }

options=""
drive close close_window
grep -q "close" "$work/close.events" || { echo "close: no close recorded"; cat "$work/close.events"; exit 1; }
if grep -q "input received" <(iconv -f CP932 -t UTF-8 "$work/game/debugout.log"); then
  echo "close: the game should have ended by closing"; exit 1
fi

rm -rf "$work/game/savedata"
drive terminate terminate_at_question
[ -f "$work/game/savedata/quoril_system.qss" ] || { echo "terminate: no exit sequence"; exit 1; }
for w in $(xdotool search --onlyvisible --class ''); do
  [ "$(xdotool getwindowname "$w")" = "Quoril Hello" ] && { echo "terminate: a box is left behind"; exit 1; }
done

# A windowed recording replays headless to the same end.
rm -f "$work/game/debugout.log"
"$quoril" --headless --max-ms 8000 --input "$work/click.events" "$work/game"
grep -q "input received" <(iconv -f CP932 -t UTF-8 "$work/game/debugout.log") || { echo "replay: not the same end"; exit 1; }
echo "window test passed"
