#!/usr/bin/env bash
# Builds the real library KavriToday.dll, the Today host and the companion with mingw-w64 into
# build-win32/, runs the host checks under Wine (tests/wine/run-checks.sh), then the
# differential stage (tests/diff/run-diff.sh) against kavri-sim and kavri-diff of the native
# build (KAVRI_NATIVE_BUILD, default build-tests/). Needs the win32 group of
# scripts/install-deps.sh: g++-mingw-w64-x86-64-win32, wine and wine64.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KAVRI_WIN32_BUILD:-$root/build-win32}
native=${KAVRI_NATIVE_BUILD:-$root/build-tests}

for tool in x86_64-w64-mingw32-g++-win32 x86_64-w64-mingw32-objdump wine wineboot wineserver; do
  if ! command -v "$tool" >/dev/null; then
    echo "run-wine-tests: $tool is missing (scripts/install-deps.sh win32)" >&2
    echo "0 passed, 1 failed"
    exit 1
  fi
done

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DKAVRI_TESTS=OFF -DKAVRI_BENCH=OFF >/dev/null
cmake --build "$build"
if [[ ! -f $native/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE=-O2 >/dev/null
fi
cmake --build "$native" --target kavri-sim kavri-diff
status=0
bash "$root/tests/wine/run-checks.sh" "$build" || status=1
echo "== the differential stage: kavri-sim and the real library under Wine"
bash "$root/tests/diff/run-diff.sh" "$build" "$native" || status=1
exit $status
