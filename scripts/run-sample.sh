#!/usr/bin/env bash
# Installs what is missing, builds, and runs the sample game's start script
# in the bare runtime, printing its variables.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j"$(nproc)"
out=build/sample
mkdir -p "$out"
for src in samples/hello/*.qasm; do
  build/release/bin/quoril-asm "$src" -o "$out/$(basename "${src%.qasm}").qro"
done
build/release/bin/quoril-run --dir "$out" --dump-variables start
