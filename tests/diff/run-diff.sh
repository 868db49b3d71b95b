#!/usr/bin/env bash
# The differential stage: every scenario of scenarios/ runs on the simulated phone (kavri-sim)
# and on the real library under Wine (kavri-today-host.exe), each on a fresh device, and
# kavri-diff holds the two runs to the same trace events and item pixels.
#
#   run-diff.sh WIN32_BUILD NATIVE_BUILD [SCENARIO...]
#
# WIN32_BUILD holds win32/ and the Wine prefix that tests/wine/run-checks.sh made; NATIVE_BUILD
# holds app/kavri-sim and tests/kavri-diff. Ends with "N agree, N differ". The item shots that
# known-differences names differ by a simulator fault already filed; any other difference fails
# the stage.
set -uo pipefail

win32=$(cd "${1:?usage: run-diff.sh WIN32_BUILD NATIVE_BUILD [SCENARIO...]}" && pwd)
native=$(cd "${2:?usage: run-diff.sh WIN32_BUILD NATIVE_BUILD [SCENARIO...]}" && pwd)
shift 2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../wine/wine-build.sh"
view=$(registry_view "$win32")
export WINEPREFIX=$win32/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export FONTCONFIG_FILE=$here/fonts.conf
unset DISPLAY WAYLAND_DISPLAY
if [[ ! -f $WINEPREFIX/user.reg ]]; then
  echo "run-diff: no Wine prefix in $WINEPREFIX (tests/wine/run-checks.sh makes it)" >&2
  echo "0 agree, 1 differ"
  exit 1
fi
runs=$WINEPREFIX/drive_c/kavri/diff
sim_runs=$win32/diff
rm -rf "$runs" "$sim_runs"
mkdir -p "$runs" "$sim_runs"
cp "$win32/win32/KavriToday.dll" "$win32/win32/KavriTools.exe" "$win32/win32/kavri-today-host.exe" \
  "$win32"/win32/{aygshell,cellcore,coredll}.dll "$win32/win32/ctlpnl.exe" "$runs/"

# The simulated default device's registry, which every Wine run starts from.
: >"$sim_runs/empty.scn"
"$native/app/kavri-sim" run "$sim_runs/empty.scn" --device "$sim_runs/default" \
  --out "$sim_runs/default-out" >/dev/null
default_registry=$sim_runs/default/registry.reg
import_default_registry() {
  wine reg import "$(winepath -w "$default_registry" 2>/dev/null)" "$view" >/dev/null 2>&1
}

# run_scenario FILE: both engines on a fresh device, then kavri-diff; the verdict and its details
# go to the scenario's verdict file, and the exit status says whether they agree.
run_scenario() {
  local scenario=$1 name sim_rc wine_rc
  name=$(basename "$scenario" .scn)
  local verdict=$sim_runs/$name/verdict
  mkdir -p "$runs/$name" "$sim_runs/$name"
  cp "$scenario" "$runs/$name/"
  "$native/app/kavri-sim" run "$scenario" --device "$sim_runs/$name/device" \
    --out "$sim_runs/$name/sim" >"$sim_runs/$name/sim.log" 2>&1
  sim_rc=$?
  (cd "$runs" && timeout 120 wine kavri-today-host.exe "$name/$name.scn" \
    --device "C:\\kavri\\diff\\$name\\device" --out "C:\\kavri\\diff\\$name\\wine" \
    >"$name/wine.log" 2>&1)
  wine_rc=$?
  if [[ $sim_rc -ne 0 || $wine_rc -ne 0 ]]; then
    {
      echo "DIFFER $name: kavri-sim exit $sim_rc, host exit $wine_rc"
      tr -d '\r' <"$runs/$name/wine.log" | sed 's/^/    /'
    } >"$verdict"
    return 1
  fi
  local known=() listed shot status=0
  while read -r listed shot _; do
    [[ $listed == "$name" ]] && known+=(--known "$shot")
  done < <(grep -v '^#' "$here/known-differences")
  if "$native/tests/kavri-diff" "$scenario" "$sim_runs/$name/sim" "$runs/$name/wine" \
    --device-root "C:\\kavri\\diff\\$name\\device" "${known[@]}" >"$sim_runs/$name/diff.txt"; then
    echo "agree  $name" >"$verdict"
  else
    echo "DIFFER $name" >"$verdict"
    status=1
  fi
  sed 's/^/    /' "$sim_runs/$name/diff.txt" >>"$verdict"
  return $status
}

# Every Wine run starts from the default registry, imported just before it. The scenarios with
# real waits of 25 s or more run beside the others: after its start such a scenario reads and
# writes no registry value (it never selects the item), so the others' imports and the options
# dialog's "Selectability" cannot reach it.
background=" status-minute hold-over-a-tick "
scenarios=("$@")
[[ ${#scenarios[@]} -gt 0 ]] || scenarios=("$here"/scenarios/*.scn)
import_default_registry
pids=()
for scenario in "${scenarios[@]}"; do
  if [[ $background == *" $(basename "$scenario" .scn) "* ]]; then
    run_scenario "$scenario" &
    pids+=($!)
  fi
done
for scenario in "${scenarios[@]}"; do
  if [[ $background != *" $(basename "$scenario" .scn) "* ]]; then
    import_default_registry
    run_scenario "$scenario"
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid"
done

agree=0
differ=0
for scenario in "${scenarios[@]}"; do
  verdict=$sim_runs/$(basename "$scenario" .scn)/verdict
  if [[ -f $verdict ]] && head -1 "$verdict" | grep -q '^agree'; then
    agree=$((agree + 1))
  else
    differ=$((differ + 1))
  fi
  cat "$verdict" 2>/dev/null || echo "DIFFER $(basename "$scenario" .scn): no verdict"
done
echo "$agree agree, $differ differ"
[[ $differ -eq 0 ]]
