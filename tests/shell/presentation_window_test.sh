#!/usr/bin/env bash
# The presentation in a real window on a virtual X server: a small game
# draws a pattern on its screen page; the window is resized so that the
# picture is scaled and letterboxed; a capture of the window must show the
# front page (as a headless run of the same game writes it with
# --screenshot) scaled and centred between black bars, and so must the
# screen in full screen.
# Usage: presentation_window_test.sh QUORIL QUORIL_CC WINDOW_PICTURE_CHECK
set -euo pipefail
quoril=$1
compiler=$2
check=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" SDL_AUDIODRIVER=dummy
mkdir -p "$work/game/fastdata" "$work/game/scenario"
cat >"$work/game/fastdata/quoril.env" <<'ENV'
TITLEBAR Picture|Test
CLIENT_WIDTH 320
CLIENT_HEIGHT 240
FREEFIXCLIENTAREA 1
FITTOSCREEN 2
REG_GLOBAL QUORIL_TESTS
REG_LOCAL PRESENTATION
ENV
cat >"$work/start.qrs" <<'QRS'
function $init() {
}

entry function $main() {
    int _screen = screen_page()
    int _x
    int _y
    for (_y = 0; _y < 12; _y++) {
        for (_x = 0; _x < 16; _x++) {
            grp_boxfill(_screen, _x * 20, _y * 20, 20, 20, _x * 15 + _y * 5120 + 0x400000)
        }
    }
    grp_boxfill(_screen, 150, 110, 20, 20, 0xFFFFFF)
    wait(60000)
    end_program()
}
QRS
"$compiler" "$work/start.qrs" -o "$work/game/scenario/start.qro"

# The front page the window must show, rendered headless first: the same
# script draws the same pattern, so the window's captures can be compared
# as soon as they are taken.
"$quoril" --headless --max-ms 200 --screenshot "$work/front.png" "$work/game"

# Captures are retried until they match (or a generous number of tries
# fails): on a loaded machine the window manager-less server can take a
# while to show a resize or a switch to full screen.
capture_until_match() {
  local name=$1 bar=$2 strip=$3
  shift 3
  local try
  for try in $(seq 40); do
    "$@" "png:$work/$name.png"
    if "$check" "$work/front.png" "$work/$name.png" "$bar" "$strip" >"$work/$name.check" 2>&1; then
      cat "$work/$name.check"
      return 0
    fi
    sleep 0.5
  done
  echo "$name: the capture never matched the front page; the last check said:"
  cat "$work/$name.check"
  return 1
}

"$quoril" "$work/game" 2>"$work/err" &
pid=$!
win=$(timeout 20 xdotool search --sync --onlyvisible --name "Picture Test" | head -1)
# The client area becomes 700 wide and 480 + 33 high below the 23-pixel
# menu strip: the 320 x 240 game shows at scale 2, centred with bars left
# and right.
xdotool windowmove "$win" 0 0 windowsize "$win" 700 536
window_capture() {
  # The window's part of the screen (without a window manager there is no
  # frame around it).
  eval "$(xdotool getwindowgeometry --shell "$win")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"
}
capture_until_match window 23 33 window_capture
# Alt+Enter: full screen on the server's 1024 x 768, the game fitted whole
# (FITTOSCREEN 2 makes that the default), without menu or status strip.
xdotool key --window "$win" alt+Return
capture_until_match screen 0 0 import -window root
# A termination request ends the game through its exit sequence.
kill -TERM "$pid"
for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "the game did not end"; kill -9 "$pid"; exit 1
fi
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
  echo "quoril ended with $status"; cat "$work/err"; exit 1
fi
echo "presentation window test passed"
