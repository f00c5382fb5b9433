#!/usr/bin/env bash
# SIGTERM and SIGINT end a headless run of the sample game, waiting on its
# title, through the exit sequence: status 0, the system file written (the
# start counter kept for the next start) and the crash flag cleared.
# Usage: termination_test.sh QUORIL GAME_DIR
set -euo pipefail
quoril=$1
game=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$game" "$work/game"
rm -rf "$work/game/debugout.log" "$work/game/savedata"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"
ini="$work/config/quoril/QUORIL_SAMPLES/HELLO.ini"

starts=0
for signal in TERM INT; do
  rm -f "$work/game/debugout.log"
  "$quoril" --headless "$work/game" 2>"$work/err" &
  pid=$!
  for _ in $(seq 600); do
    iconv -f CP932 -t UTF-8 "$work/game/debugout.log" 2>/dev/null | grep -q "waiting for a click" && break
    sleep 0.1
  done
  kill -"$signal" "$pid"
  status=0
  wait "$pid" || status=$?
  starts=$((starts + 1))
  [ "$status" -eq 0 ] || { echo "SIG$signal: quoril ended with $status"; cat "$work/err"; exit 1; }
  iconv -f CP932 -t UTF-8 "$work/game/debugout.log" | grep -q "hello: started $starts times" ||
    { echo "SIG$signal: the start counter of the run before was lost"; exit 1; }
  [ -f "$work/game/savedata/quoril_system.qss" ] || { echo "SIG$signal: no system file"; exit 1; }
  grep -qx "AbnormalTerminateFlg=0" "$ini" || { echo "SIG$signal: the crash flag stayed set"; exit 1; }
done
echo "termination test passed"
