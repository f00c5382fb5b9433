#!/usr/bin/env bash
# The file chooser and the text entry in a real window on a virtual X
# server: a small game asks for a name, which is typed and entered with
# Return, and reaches a save point; Alt+F2 opens the save dialog, Escape cancels it; a
# typed name and Return save under that name; saving to it again asks
# before overwriting; Alt+F3 refuses a name that does not exist and loads
# the save chosen with a double click, which the game's debug log shows.
# Usage: file_chooser_window_test.sh QUORIL QUORIL_CC [SHOT_FOLDER]
# With SHOT_FOLDER the dialogs are captured there as PNG files.
set -euo pipefail
quoril=$1
compiler=$2
shots=${3:-}
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" SDL_AUDIODRIVER=dummy
mkdir -p "$work/game/fastdata" "$work/game/scenario" "$work/game/savedata/古いセーブ"
printf 'x' >"$work/game/savedata/二章の前.sav"
cat >"$work/game/fastdata/quoril.env" <<'ENV'
TITLEBAR Chooser|Test
CLIENT_WIDTH 640
CLIENT_HEIGHT 480
REG_GLOBAL QUORIL_TESTS
REG_LOCAL CHOOSER
ENV
# The eternal counter tells the runs through the save point apart: the
# second pass comes from the load.
cat >"$work/start.qrs" <<'QRS'
syscall string int_to_text(int _n) = 0x6F769889
syscall string enter_text(string _prompt, string _initial) = 0x7F01F772

int #pass

function $init() {
}

entry function $main() {
    grp_boxfill(screen_page(), 0, 0, 640, 480, 0x305080)
    debug_log("chooser: entered [" + enter_text("主人公の名前を入力してください。", "太郎") + "]")
    permit_save()
    permit_snapshot()
    save_point("窓のテスト")
    #pass += 1
    debug_log("chooser: at the save point, pass " + int_to_text(#pass))
    if #pass >= 2 {
        debug_log("chooser: the save was loaded")
        end_program()
    }
    while 1 {
        wait(1000)
    }
}
QRS
"$compiler" "$work/start.qrs" -o "$work/game/scenario/start.qro"

# log, fail and wait_for
source "$(dirname "$0")/dialog_test_helpers.sh"

"$quoril" "$work/game" 2>"$work/err" &
pid=$!
win=$(timeout 60 xdotool search --sync --onlyvisible --name "Chooser Test" | head -1)
[ -n "$win" ] || fail "no window"
eval "$(xdotool getwindowgeometry --shell "$win")"
# The dialogs are centred on the window and dim what lies around them:
# one is open while the window's middle is white (the list of entries, the
# text field) and its left edge shows neither the game's colour nor the
# white of a window that has no picture yet.
pixels() {
  import -window "$win" "png:$work/window.png" 2>/dev/null || return 1
  local at
  for at in "$((WIDTH / 2))+$((HEIGHT / 2))" "10+$((HEIGHT / 2))"; do
    convert "$work/window.png" -crop "1x1+$at" -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)] ' info:
  done
  echo
}
game_colour="128,80,48"
dialog_open() {
  local middle edge
  read -r middle edge < <(pixels) || return 1
  [ "$middle" = "255,255,255" ] && [ "$edge" != "255,255,255" ] && [ "$edge" != "$game_colour" ]
}
dialog_closed() {
  local middle edge
  read -r middle edge < <(pixels) || return 1
  [ "$middle" = "$game_colour" ]
}
in_log() { log | grep -q "$1"; }
shot() { [ -z "$shots" ] || import -window root "png:$shots/$1.png"; }
# A message box is a window of its own beside the game's (the root window
# is listed too; it covers the screen).
screen=$(xdotool getdisplaygeometry | tr ' ' x)
box() {
  local w
  for w in $(xdotool search --onlyvisible --class ''); do
    [ "$w" = "$win" ] && continue
    eval "$(xdotool getwindowgeometry --shell "$w" | sed 's/^/BOX_/')"
    [ "${BOX_WIDTH}x${BOX_HEIGHT}" = "$screen" ] && continue
    echo "$w"
    return 0
  done
  return 1
}
box_open() { box >/dev/null; }
box_closed() { ! box_open; }
saves() { find "$work/game/savedata" -name '*.sav' | sort | tr '\n' ' '; }

# The text entry: its field (in the window's middle) has the keys and the
# initial text selected; Escape does not close it, Return does.
wait_for "the text entry" dialog_open
shot text-entry
xdotool key --window "$win" Escape
xdotool type --window "$win" "Hanako"
xdotool key --window "$win" Return
wait_for "the entered name" in_log "entered \[Hanako\]"

wait_for "the save point" in_log "at the save point, pass 1"

# Escape cancels: nothing is written.
before=$(saves)
xdotool key --window "$win" alt+F2
wait_for "the save dialog" dialog_open
xdotool key --window "$win" Escape
wait_for "the save dialog to close" dialog_closed
[ "$(saves)" = "$before" ] || fail "a cancelled save wrote $(saves)"

# A typed name replaces the proposed one; the extension is added.
xdotool key --window "$win" alt+F2
wait_for "the save dialog" dialog_open
xdotool type --window "$win" "mysave"
shot save-dialog
xdotool key --window "$win" Return
wait_for "the save dialog to close" dialog_closed
saved="$work/game/savedata/mysave.sav"
wait_for "mysave.sav" test -s "$saved"
first=$(stat -c %i "$saved")

# The same name again: the question comes, Yes writes the save anew.
xdotool key --window "$win" alt+F2
wait_for "the save dialog" dialog_open
xdotool type --window "$win" "mysave"
xdotool key --window "$win" Return
wait_for "the overwrite question" box_open
shot overwrite-question
xdotool key --window "$(box)" Return
wait_for "the overwrite question to close" box_closed
wait_for "the save dialog to close" dialog_closed
wait_for "mysave.sav written again" test "$(stat -c %i "$saved")" != "$first"

# Opening refuses a name that does not exist and stays open.
xdotool key --window "$win" alt+F3
wait_for "the load dialog" dialog_open
xdotool type --window "$win" "nosuch"
xdotool key --window "$win" Return
wait_for "the refusal" box_open
xdotool key --window "$(box)" Return
wait_for "the refusal to close" box_closed
# (A refusal that closed the dialog would leave the game's picture here.)
wait_for "the load dialog, still open after the refusal" dialog_open
xdotool key --window "$win" Escape
wait_for "the load dialog to close" dialog_closed

# The mouse: the list shows the folder first, then the saves by name
# ("mysave.sav" before "二章の前.sav"); a double click on the second row
# loads it. The dialog is 600 x 430 and centred on the window; its rows
# lie 19 pixels apart from 139 pixels above the middle on.
xdotool key --window "$win" alt+F3
wait_for "the load dialog" dialog_open
shot load-dialog
xdotool mousemove --window "$win" $((WIDTH / 2 - 200)) $((HEIGHT / 2 - 139 + 19)) click --repeat 2 --delay 80 1
wait_for "the load" in_log "the save was loaded"
wait_for "the game to end" bash -c "! kill -0 $pid 2>/dev/null"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "quoril ended with $status"
echo "file chooser window test passed"
