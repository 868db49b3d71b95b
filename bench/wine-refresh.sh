#!/usr/bin/env bash
# The real library's full refresh under Wine: the Today host runs a started item once with 200
# refresh messages and once without; the difference, per refresh, in the host process's system
# calls and processor time (perf stat; the Wine server runs apart and is not counted).
# Needs the Wine build and prefix that scripts/run-wine-tests.sh leaves in build-win32/.
# Usage: bench/wine-refresh.sh [BUILD_WIN32 [REFRESHES]]   (default build-win32, 200)
set -euo pipefail
build=$(cd "${1:-build-win32}" && pwd)
refreshes=${2:-200}
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
runs=$WINEPREFIX/drive_c/kavri/refresh-bench
rm -rf "$runs"
mkdir -p "$runs"
# With the stand-ins for the phone's own libraries, which the host's folder provides to the item.
cp "$build/win32/"{KavriToday.dll,KavriTools.exe,kavri-today-host.exe} \
  "$build/win32/"{aygshell,cellcore,coredll}.dll "$runs/"
cd "$runs"
printf 'clock 2026-12-18 09:30\nstart\n' >none.scn
{
  cat none.scn
  for ((i = 0; i < refreshes; ++i)); do echo refresh; done
} >many.scn
wineserver -p
trap 'wineserver -k' EXIT
# The first program of a fresh server starts Wine's own services as its children: a run that
# nobody counts starts them.
wine kavri-today-host.exe none.scn --device "C:\\kavri\\refresh-bench\\warm-device" \
  --out "C:\\kavri\\refresh-bench\\warm-out" >/dev/null
for run in none many; do
  perf stat -x, -e raw_syscalls:sys_enter,task-clock -o "$run.perf" \
    wine kavri-today-host.exe "$run.scn" --device "C:\\kavri\\refresh-bench\\$run-device" \
    --out "C:\\kavri\\refresh-bench\\$run-out" >/dev/null
done
count() { awk -F, -v what="$2" '$3 == what { print $1 }' "$1.perf"; }
awk -v n="$refreshes" -v calls0="$(count none raw_syscalls:sys_enter)" \
  -v calls1="$(count many raw_syscalls:sys_enter)" -v ms0="$(count none task-clock)" \
  -v ms1="$(count many task-clock)" 'BEGIN {
  printf "one full refresh under Wine: %.2f ms of processor time, %.0f system calls\n",
    (ms1 - ms0) / n, (calls1 - calls0) / n
}'
