#!/usr/bin/env bash
# The presentation in a real window on a virtual X server: a small game
# draws a pattern on its screen page; the window is resized so that the
# picture is scaled and letterboxed; a capture of the window must show the
# front page (written by --screenshot) scaled and centred between black bars.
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
    wait(6000)
    end_program()
}
QRS
"$compiler" "$work/start.qrs" -o "$work/game/scenario/start.qro"

"$quoril" --screenshot "$work/front.png" "$work/game" 2>"$work/err" &
pid=$!
win=$(timeout 20 xdotool search --sync --onlyvisible --name "Picture Test" | head -1)
# The client area becomes 700 wide and 480 + 33 high below the 23-pixel
# menu strip: the 320 x 240 game shows at scale 2, centred with bars left
# and right.
xdotool windowmove "$win" 0 0 windowsize "$win" 700 536
sleep 1.5
# The window's part of the screen (without a window manager there is no
# frame around it).
eval "$(xdotool getwindowgeometry --shell "$win")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "png:$work/window.png"
# Alt+Enter: full screen on the server's 1024 x 768, the game fitted whole
# (FITTOSCREEN 2 makes that the default), without menu or status strip.
xdotool key --window "$win" alt+Return
sleep 1.5
import -window root "png:$work/screen.png"
for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "the game did not end"; kill -9 "$pid"; exit 1
fi
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
  echo "quoril ended with $status"; cat "$work/err"; exit 1
fi
"$check" "$work/front.png" "$work/window.png" 23 33
"$check" "$work/front.png" "$work/screen.png" 0 0
echo "presentation window test passed"
