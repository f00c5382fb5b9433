#!/usr/bin/env bash
# quoril --list-syscalls lists the calls of the whole program: every
# identifier once, sorted, in the "0xID OWNER NAME implemented|placeholder"
# form, and the calls the program itself binds (input, input areas,
# requests, the display) are implemented, not placeholders as in the bare
# runtime's list.
# Usage: list_syscalls_test.sh QUORIL
set -euo pipefail
out=$("$1" --list-syscalls)
if grep -qvE '^0x[0-9A-F]{8} [A-Za-z]+ [^ ]+ (implemented|placeholder)$' <<<"$out"; then
  echo "a line not in the list's form:"; grep -vE '^0x[0-9A-F]{8} [A-Za-z]+ [^ ]+ (implemented|placeholder)$' <<<"$out" | head -3; exit 1
fi
if [ "$(cut -d' ' -f1 <<<"$out" | sort -u)" != "$(cut -d' ' -f1 <<<"$out")" ]; then
  echo "identifiers not sorted or not unique"; exit 1
fi
for owner in Input InputAreas Requests Display Saves; do
  grep -q " $owner " <<<"$out" || { echo "no call of $owner listed"; exit 1; }
  if grep -E " $owner [^ ]+ placeholder$" <<<"$out"; then
    echo "calls of $owner are placeholders"; exit 1
  fi
done
echo "list test passed"
