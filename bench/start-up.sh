#!/usr/bin/env bash
# kavri-sim's start-up: a one-line scenario (it sets the clock; the phone starts and the Today
# screen paints) against a bare process start (/bin/true), each started the same way ROUNDS
# times in turn, with its trace file and with --trace none. Prints the best time of each and
# the ratios.
# Usage: bench/start-up.sh [KAVRI_SIM [ROUNDS]]   (default build/app/kavri-sim, 40)
set -euo pipefail
sim=${1:-build/app/kavri-sim}
rounds=${2:-40}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo 'clock 2026-12-05 18:09' >"$work/one.scn"

# Microseconds of one start of the command, from the shell's own clock, which starts no process.
spent() {
  local start=${EPOCHREALTIME/[.,]/}
  "$@" >/dev/null
  echo $((${EPOCHREALTIME/[.,]/} - start))
}
lesser() { echo $(($1 < $2 ? $1 : $2)); }

bare=999999999
traced=999999999
untraced=999999999
for ((round = 0; round < rounds; ++round)); do
  bare=$(lesser "$bare" "$(spent /bin/true)")
  traced=$(lesser "$traced" "$(spent "$sim" run "$work/one.scn" --out "$work/out")")
  untraced=$(lesser "$untraced" "$(spent "$sim" run "$work/one.scn" --out "$work/out" --trace none)")
done
awk -v bare="$bare" -v traced="$traced" -v untraced="$untraced" 'BEGIN {
  printf "bare process start: %.2f ms\n", bare / 1e3
  printf "one-line scenario: %.2f ms, ratio %.1f\n", traced / 1e3, traced / bare
  printf "one-line scenario, --trace none: %.2f ms, ratio %.1f\n", untraced / 1e3, untraced / bare
}'
