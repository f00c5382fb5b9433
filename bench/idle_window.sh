#!/usr/bin/env bash
# The share of a core a windowed idle game takes (its only thread waits for
# a click) beside a bare loop of 1-ms sleeps, on a virtual X server.
# Usage: bench/idle_window.sh [BUILD_TREE]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
tree=${1:-build/release}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/game/fastdata" "$work/game/scenario" "$work/run"
chmod 700 "$work/run"
printf 'TITLEBAR Idle\n' >"$work/game/fastdata/quoril.env"
printf 'function $init() {\n}\nentry function $main() {\n    wait_input()\n    end_program()\n}\n' >"$work/idle.qrs"
"$tree/bin/quoril-cc" "$work/idle.qrs" -o "$work/game/scenario/start.qro"
cat >"$work/measure.sh" <<'INNER'
#!/usr/bin/env bash
set -euo pipefail
quoril=$1 game=$2 seconds=10
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
"$quoril" "$game" &
pid=$!
sleep 2 # start-up and the first frames are not idle
t0=$(ticks "$pid")
sleep "$seconds"
t1=$(ticks "$pid")
# The close question would wait for an answer: end it at once.
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
hz=$(getconf CLK_TCK)
awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "windowed idle game waiting for a click (%d s): %.2f%% of one core (%d ticks of 1/%d s)\n", s, 100 * d / hz / s, d, hz }'
INNER
chmod +x "$work/measure.sh"
XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" SDL_AUDIODRIVER=dummy \
  xvfb-run -a -s "-screen 0 1024x768x24" "$work/measure.sh" "$(pwd)/$tree/bin/quoril" "$work/game"
python3 - <<'PEER'
import os, time
t0, s = os.times(), time.monotonic()
while time.monotonic() - s < 10:
    time.sleep(0.001)
t1 = os.times()
print("bare loop of 1-ms sleeps (10 s): %.2f%% of one core" % ((t1.user + t1.system - t0.user - t0.system) / 10 * 100))
PEER
