#!/usr/bin/env bash
# Builds kavri-sim and runs its demo on a fresh embedded default device.
# Usage: scripts/run-demo.sh [--out DIR]   (default kavri-demo/)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRI_TESTS=OFF -DKAVRI_BENCH=OFF >/dev/null
cmake --build build --target kavri-sim
build/app/kavri-sim demo "$@"
