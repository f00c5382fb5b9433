#!/usr/bin/env bash
# Checks the lines a change touches against .clang-format: the C++ lines
# that differ from main (committed or not). Lines nobody touched keep their
# layout, so the check never asks for a mass reformat. On main itself (as
# in CI, whose clone is main) there is no change to check.
# QUORIL_FORMAT_BASE=<commit> compares against that commit instead.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "check-format: not a git checkout, nothing to compare"
  exit 0
fi
base="${QUORIL_FORMAT_BASE:-}"
if [ -z "$base" ]; then
  if git rev-parse -q --verify refs/heads/main >/dev/null &&
    [ "$(git rev-parse HEAD)" != "$(git rev-parse refs/heads/main)" ]; then
    base="$(git merge-base HEAD refs/heads/main)"
  else
    base=HEAD
  fi
fi

out="$(git clang-format --binary clang-format --diff --extensions c,cc,cpp,h,hpp "$base" -- src tools tests bench fuzz 2>&1 || true)"
case "$out" in
  "" | *"no modified files to format"* | *"did not modify any files"*)
    echo "check-format: the changed lines follow .clang-format"
    exit 0
    ;;
esac
printf '%s\n' "$out"
echo "check-format: the lines above do not follow .clang-format; 'git clang-format $base' fixes them" >&2
exit 1
