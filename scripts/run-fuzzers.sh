#!/usr/bin/env bash
# Runs every fuzz target in BUILD_DIR/bin for SECONDS each, starting from
# its seed corpus in fuzz/corpus/<target> (copied, so runs never change it).
# Targets run side by side, one per core (QUORIL_FUZZ_JOBS overrides), so
# the total time grows with the number of targets divided by the cores.
set -euo pipefail
build=${1:?build dir}
seconds=${2:-15}
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs=${QUORIL_FUZZ_JOBS:-$(nproc)}

# One target: copy its seeds, run it, print its log only when it fails.
run_one() {
  local target=$1 seconds=$2 root=$3
  local name work status
  name=$(basename "$target")
  work=$(mktemp -d)
  if [ -d "$root/fuzz/corpus/$name" ]; then
    cp -r "$root/fuzz/corpus/$name/." "$work/"
  fi
  # fuzz/<target>.options holds extra settings for one target, one per
  # line: "-flag=value" for libFuzzer, "NAME=value" for the environment.
  local options=() environment=() line
  if [ -f "$root/fuzz/$name.options" ]; then
    while IFS= read -r line; do
      case "$line" in
        "" | "#"*) ;;
        -*) options+=("$line") ;;
        *) environment+=("$line") ;;
      esac
    done <"$root/fuzz/$name.options"
  fi
  echo "fuzzing $name for ${seconds}s ${environment[*]} ${options[*]}"
  status=0
  env "${environment[@]}" "$target" -max_total_time="$seconds" -print_final_stats=0 "${options[@]}" "$work" \
    >"$work.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$work.log"
    echo "fuzz target $name failed"
  fi
  rm -rf "$work" "$work.log"
  return "$status"
}
export -f run_one

shopt -s nullglob
targets=()
for target in "$build"/bin/fuzz_*; do
  [ -x "$target" ] && targets+=("$target")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets built"
  exit 0
fi
printf '%s\n' "${targets[@]}" |
  xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$root"
