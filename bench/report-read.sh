#!/usr/bin/env bash
# kavri-sim report against Python's json over the same trace: the report reads every line and
# writes its page, Python's json.loads only parses each line. Prints the processor time of each
# (the best of ROUNDS) and their ratio.
# Usage: bench/report-read.sh [KAVRI_SIM [TRACE [ROUNDS]]]   (default build/app/kavri-sim, the
# week of bench/icon-week.sh, 3)
set -euo pipefail
sim=${1:-build/app/kavri-sim}
trace=${2:-}
rounds=${3:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [[ -z $trace ]]; then
  trace=$work/week.jsonl
  "$(dirname "$0")/icon-week.sh" "$sim" --trace "$trace" >/dev/null
fi

# Processor seconds (user and system) of one run of the command.
spent() {
  local TIMEFORMAT='%U %S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }'
}
best() {
  local least=
  for ((round = 0; round < rounds; ++round)); do
    least=$(awk -v a="$(spent "$@")" -v b="${least:-1e9}" 'BEGIN { print (a < b ? a : b) }')
  done
  echo "$least"
}

report=$(best "$sim" report "$trace" --out "$work/report")
python=$(best python3 -c 'import json, sys
for line in open(sys.argv[1], "rb"):
    json.loads(line)' "$trace")
awk -v report="$report" -v python="$python" -v bytes="$(stat -c %s "$trace")" 'BEGIN {
  printf "trace: %.1f MB\n", bytes / 1e6
  printf "kavri-sim report: %.2f s, python json.loads: %.2f s, ratio %.2f\n", report, python,
    report / python
}'
