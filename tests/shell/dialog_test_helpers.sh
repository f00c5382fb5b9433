# Helpers of the window tests that drive a dialog: sourced after $work is
# set (the test's folder, with the game in $work/game and the program's
# standard error in $work/err).

# The game's debug log in UTF-8 ("" while there is none).
log() { iconv -f CP932 -t UTF-8 "$work/game/debugout.log" 2>/dev/null || true; }

# Says why the test failed, with what the program wrote, and ends it.
fail() {
  echo "$1"
  [ -f "$work/err" ] && cat "$work/err"
  log
  exit 1
}

# Waits (generously: the machine may be slow and busy) until "$@" holds.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 600); do
    "$@" && return 0
    sleep 0.1
  done
  fail "gave up waiting: $what"
}
