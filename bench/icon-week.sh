#!/usr/bin/env bash
# A simulated week of the icon row through kavri-sim run: status ticks every 25 s, the signal
# level changing every 10 minutes and a mode picked every hour by the navigation pad and the
# action key. Prints the wall time and its ratio to the simulated time.
# Usage: bench/icon-week.sh [KAVRI_SIM [RUN OPTION...]]   (default build/app/kavri-sim), for
# example bench/icon-week.sh build/app/kavri-sim --trace none
set -euo pipefail
sim=${1:-build/app/kavri-sim}
shift $(($# > 0 ? 1 : 0))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{
  echo 'clock 2026-12-05 00:00:05'
  echo 'operator "Kavri Net" 40000'
  echo 'start'
  echo 'select'
  for ((hour = 0; hour < 7 * 24; ++hour)); do
    echo 'key right'
    echo 'action'
    for level in 20000 40000 20000 40000 20000 40000; do
      echo "operator \"Kavri Net\" $level"
      echo 'wait 600000'
    done
  done
} >"$work/week.scn"

start=$(date +%s.%N)
"$sim" run "$work/week.scn" --out "$work/out" "$@" >/dev/null
end=$(date +%s.%N)
awk -v start="$start" -v end="$end" 'BEGIN {
  wall = end - start
  printf "simulated week of the icon row: %.2f s wall, wall/simulated = %.2e\n", wall, wall / (7 * 86400)
}'
