#!/usr/bin/env bash
# Runs every fuzz target in BUILD_DIR/bin for SECONDS each, starting from
# its seed corpus in fuzz/corpus/<target> (copied, so runs never change it).
set -euo pipefail
build=${1:?build dir}
seconds=${2:-15}
root="$(cd "$(dirname "$0")/.." && pwd)"
shopt -s nullglob
found=0
for target in "$build"/bin/fuzz_*; do
  [ -x "$target" ] || continue
  found=1
  name=$(basename "$target")
  work=$(mktemp -d)
  if [ -d "$root/fuzz/corpus/$name" ]; then
    cp -r "$root/fuzz/corpus/$name/." "$work/"
  fi
  echo "fuzzing $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -print_final_stats=0 "$work" >"$work.log" 2>&1 || {
    tail -n 60 "$work.log"
    echo "fuzz target $name failed"
    exit 1
  }
  rm -rf "$work" "$work.log"
done
[ "$found" -eq 1 ] || echo "no fuzz targets built"
