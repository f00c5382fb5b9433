#!/usr/bin/env bash
# The load/save dialog in a real window on a virtual X server: a small game
# saves slots 103 and 105 and opens the dialog three times. Down three times
# and Return load-choose slot 103; Escape cancels; in save mode Right (the
# next page), Down and Return choose slot 201, an empty one. The game's
# debug log shows each answer.
# Usage: load_save_dialog_window_test.sh QUORIL QUORIL_CC [SHOT_FOLDER]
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
mkdir -p "$work/game/fastdata" "$work/game/scenario"
cat >"$work/game/fastdata/quoril.env" <<'ENV'
TITLEBAR Slots|Test
CLIENT_WIDTH 640
CLIENT_HEIGHT 480
REG_GLOBAL QUORIL_TESTS
REG_LOCAL SLOTS
ENV
cat >"$work/start.qrs" <<'QRS'
syscall string int_to_text(int _n) = 0x6F769889

function $init() {
}

entry function $main() {
    grp_boxfill(screen_page(), 0, 0, 640, 480, 0x305080)
    capture_thumbnail(160, 120)
    permit_save()
    permit_snapshot()
    save_point("第一章∵森の中で")
    save_slot(103)
    save_point("第二章∵海へ")
    save_slot(105)
    debug_log("slots: load chose " + int_to_text(load_save_dialog(1, 105)))
    debug_log("slots: cancel chose " + int_to_text(load_save_dialog(1, 105)))
    debug_log("slots: save chose " + int_to_text(load_save_dialog(0, 105)))
    end_program()
}
QRS
"$compiler" "$work/start.qrs" -o "$work/game/scenario/start.qro"

# log, fail and wait_for
source "$(dirname "$0")/dialog_test_helpers.sh"

"$quoril" "$work/game" 2>"$work/err" &
pid=$!
win=$(timeout 60 xdotool search --sync --onlyvisible --name "Slots Test" | head -1)
[ -n "$win" ] || fail "no window"
eval "$(xdotool getwindowgeometry --shell "$win")"
# The dialog is centred and dims what lies around it: it is open while the
# window's left edge shows neither the game's colour nor white.
edge() {
  import -window "$win" "png:$work/window.png" 2>/dev/null || return 1
  convert "$work/window.png" -crop "1x1+10+$((HEIGHT / 2))" -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:
}
dialog_open() {
  local e
  e=$(edge) || return 1
  [ "$e" != "128,80,48" ] && [ "$e" != "255,255,255" ]
}
in_log() { log | grep -q "$1"; }
shot() { [ -z "$shots" ] || import -window root "png:$shots/$1.png"; }
keys() {
  local k
  for k in "$@"; do
    xdotool key --window "$win" "$k"
    sleep 0.2
  done
}

wait_for "the load dialog" dialog_open
keys Down Down Down
shot load-dialog
keys Return
wait_for "the load choice" in_log "load chose 103"

wait_for "the second load dialog" dialog_open
keys Escape
wait_for "the cancel" in_log "cancel chose -1"

wait_for "the save dialog" dialog_open
keys Right Down
shot save-dialog
keys Return
wait_for "the save choice" in_log "save chose 201"
wait "$pid" || fail "the game ended with $?"
pid=
