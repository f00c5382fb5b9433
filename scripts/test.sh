#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build,
# short runs of each fuzz target, and the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j"$jobs"
ctest --test-dir build/release -j"$jobs" --output-on-failure

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUORIL_FUZZ=ON -DQUORIL_TESTS=OFF
cmake --build build/fuzz -j"$jobs" --target fuzzers
scripts/run-fuzzers.sh build/fuzz "${QUORIL_FUZZ_SECONDS:-15}"

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORIL_SANITIZE=ON -DQUORIL_BENCH=OFF
cmake --build build/sanitize -j"$jobs"
ctest --test-dir build/sanitize -j"$jobs" --output-on-failure
