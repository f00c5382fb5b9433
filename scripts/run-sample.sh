#!/usr/bin/env bash
# Installs what is missing, builds, and runs the sample game: in a window
# when a display is there, headless otherwise (then the replayed events of
# samples/hello/click.events answer it), and says which it did.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j"$(nproc)"
game=build/release/samples/hello
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Opening the sample game in a window (choose はじめから or つづきから on the title and はい or いいえ at the end with the mouse, or with the arrow keys and Return; click, Return or Space turn the story's pages; Shift+F2 quick-saves and Shift+F3 quick-loads; closing the window ends it too)."
  status=0
  build/release/bin/quoril "$game" || status=$?
else
  echo "No display: running the sample game headless, with the clicks and keys of samples/hello/click.events replayed."
  status=0
  build/release/bin/quoril --headless --input samples/hello/click.events "$game" || status=$?
fi
echo "The game's debug log ($game/debugout.log) ends with:"
tail -n 8 "$game/debugout.log" | iconv -f CP932 -t UTF-8 || true
exit "$status"
