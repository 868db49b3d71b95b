#!/usr/bin/env bash
# Builds the real library KavriToday.dll, the Today host and the companion with mingw-w64 for
# 32-bit Windows, the phone's pointer width, into build-win32/, runs the host checks under
# 32-bit Wine (tests/wine/run-checks.sh), then the differential stage (tests/diff/run-diff.sh)
# against kavri-sim and kavri-diff of the native build (KAVRI_NATIVE_BUILD, default
# build-tests/). The 64-bit build (build-win64/) is compiled as a check. Needs the win32 group
# of scripts/install-deps.sh: the two mingw-w64 compilers, wine, wine32 and wine64.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KAVRI_WIN32_BUILD:-$root/build-win32}
build64=${KAVRI_WIN64_BUILD:-$root/build-win64}
native=${KAVRI_NATIVE_BUILD:-$root/build-tests}

for tool in i686-w64-mingw32-g++-win32 x86_64-w64-mingw32-g++-win32 wine wineboot wineserver; do
  if ! command -v "$tool" >/dev/null; then
    echo "run-wine-tests: $tool is missing (scripts/install-deps.sh win32)" >&2
    echo "0 passed, 1 failed"
    exit 1
  fi
done

# configure_windows BUILD TOOLCHAIN BUILD_TYPE
configure_windows() {
  cmake -S "$root" -B "$1" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$2" \
    -DCMAKE_BUILD_TYPE="$3" -DKAVRI_TESTS=OFF -DKAVRI_BENCH=OFF >/dev/null
}
configure_windows "$build" mingw-w64-i686.cmake MinSizeRel
cmake --build "$build"
# The 64-bit build is a compile check only: unoptimised, it compiles in about half the time.
configure_windows "$build64" mingw-w64-x86_64.cmake ""
cmake --build "$build64"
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
