#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the layout of the
# changed lines, the normal build, the interpreter tests on the switch-only
# dispatch, short runs of each fuzz target, and the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

scripts/check-format.sh

# The test trees carry line tables only (file and line in backtraces and
# sanitizer reports), not full debug information: a third less compile time.
release_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
debug_flags=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_C_FLAGS_DEBUG=-g1" "-DCMAKE_CXX_FLAGS_DEBUG=-g1")

cmake -S . -B build/release -G Ninja "${release_flags[@]}"
cmake --build build/release -j"$jobs"
ctest --test-dir build/release -j"$jobs" --output-on-failure

# The interpreter without label addresses (the switch alone), as compilers
# without that extension build it: the interpreter tests must agree.
cmake -S . -B build/switch -G Ninja "${release_flags[@]}" -DQUORIL_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-DQUORIL_THREADED_DISPATCH=0
cmake --build build/switch -j"$jobs" --target runtime_tests
ctest --test-dir build/switch -j"$jobs" --output-on-failure -R '^(InterpreterTest|OpcodeTableTest)\.'

cmake -S . -B build/fuzz -G Ninja "${release_flags[@]}" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUORIL_FUZZ=ON -DQUORIL_TESTS=OFF
cmake --build build/fuzz -j"$jobs" --target fuzzers
scripts/run-fuzzers.sh build/fuzz "${QUORIL_FUZZ_SECONDS:-15}"

cmake -S . -B build/sanitize -G Ninja "${debug_flags[@]}" -DQUORIL_SANITIZE=ON -DQUORIL_BENCH=OFF
cmake --build build/sanitize -j"$jobs"
ctest --test-dir build/sanitize -j"$jobs" --output-on-failure
