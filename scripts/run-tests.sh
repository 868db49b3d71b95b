#!/usr/bin/env bash
# Builds and runs every test once under AddressSanitizer and UndefinedBehaviorSanitizer with
# clang (where any report fails the run), then the real Windows library under Wine. Build and
# test jobs follow the machine (nproc); KAVRI_JOBS overrides them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build test win32
export CMAKE_BUILD_PARALLEL_LEVEL=${KAVRI_JOBS:-$(nproc)}
export CTEST_PARALLEL_LEVEL=$CMAKE_BUILD_PARALLEL_LEVEL

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Optimised a little, with line tables only: a third of the compile time of a debug build,
# and reports still name file and line. The libraries build as unity files, which parse each
# header once per library.
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_C_FLAGS_RELEASE=-O1" "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -gline-tables-only" \
  -DKAVRI_SANITIZE=ON -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure
echo "== the real library under Wine"
# The differential stage runs the kavri-sim and kavri-diff just built, not a build of their own.
KAVRI_NATIVE_BUILD=$PWD/build-asan scripts/run-wine-tests.sh
