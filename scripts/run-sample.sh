#!/usr/bin/env bash
# Installs what is missing, builds (which compiles the sample game's
# scripts), and runs its start script in the bare runtime, printing its
# variables.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j"$(nproc)"
build/release/bin/quoril-run --dir build/release/samples/hello/scenario --dump-variables start
