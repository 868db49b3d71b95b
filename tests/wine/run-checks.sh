#!/usr/bin/env bash
# The host checks under Wine: KavriToday.dll, kavri-today-host.exe and KavriTools.exe of the
# given build folder, in a fresh prefix inside it, headless with the null graphics driver.
# Each case runs the host with one script of this folder in a fresh module folder and checks
# what the host said and the files left behind, not only the exit codes: a program that Wine
# cannot start may still exit 0.
set -uo pipefail

build=$(cd "${1:?usage: run-checks.sh BUILD_FOLDER}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
programs=$build/win32
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
# No Mono or Gecko installers: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# Module folders on drive C keep the document paths short whatever the clone's path.
runs=$WINEPREFIX/drive_c/kavri

passed=0
failed=0
check() {
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok   $name"
  else
    failed=$((failed + 1))
    echo "FAIL $name"
  fi
}

stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT

# The server and the desktop process that wineboot starts stay without a display driver, so they
# are let go (the wait also writes the registry out) before the first program runs.
make_prefix() {
  stop_wine
  rm -rf "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 &&
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 &&
    wineserver -w &&
    grep -Fqx '"Graphics"="null"' "$WINEPREFIX/user.reg"
}

registry() { wine reg "$@" >/dev/null 2>&1; }

# run_host CASE SCRIPT: a fresh module folder with the three programs, the host run on SCRIPT.
run_host() {
  local folder=$runs/$1
  rm -rf "$folder"
  mkdir -p "$folder"
  cp "$programs/KavriToday.dll" "$programs/KavriTools.exe" "$programs/kavri-today-host.exe" \
    "$here/$2" "$folder/"
  (cd "$folder" && timeout 120 wine kavri-today-host.exe "$2" >host.raw 2>host.err)
  echo $? >"$folder/host.rc"
  tr -d '\r' <"$folder/host.raw" >"$folder/host.out"
  echo "  $1:"
  sed 's/^/    /' "$folder/host.out"
}

finished() { [[ -s $runs/$1/host.out && $(cat "$runs/$1/host.rc") == 0 ]]; }
said() { grep -Fxq -- "$2" "$runs/$1/host.out"; }
# said_in_order CASE LINE...: each line said, in this order.
said_in_order() {
  local out=$runs/$1/host.out
  shift
  awk 'NR == FNR { wanted[++n] = $0; next }
    i < n && $0 == wanted[i + 1] { i++ }
    END { exit i < n }' <(printf '%s\n' "$@") "$out"
}
holds() { [[ -f $runs/$1/$2 ]] && grep -Fq -- "$3" "$runs/$1/$2"; }
exists() { [[ -e $runs/$1/$2 ]]; }
is_png() {
  [[ -s $runs/$1/$2 ]] &&
    [[ $(head -c 8 "$runs/$1/$2" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]]
}
# companion_log_is CASE LINE...: KavriTools.log holds exactly these lines.
companion_log_is() {
  local log=$runs/$1/KavriTools.log
  shift
  [[ -f $log && $(tr -d '\r' <"$log") == "$(printf '%s\n' "$@")" ]]
}

exports_by_ordinal_only() {
  local table
  table=$(x86_64-w64-mingw32-objdump -p "$programs/KavriToday.dll") || return 1
  grep -Eq 'Ordinal Base[[:space:]]+240$' <<<"$table" &&
    grep -Eq 'Export Address Table[[:space:]]+00000002$' <<<"$table" &&
    grep -Eq '\[Name Pointer/Ordinal\] Table[[:space:]]+00000000$' <<<"$table"
}

# Only system libraries: the runtime is linked in.
linked_statically() {
  local program imports
  for program in KavriToday.dll KavriTools.exe kavri-today-host.exe; do
    imports=$(x86_64-w64-mingw32-objdump -p "$programs/$program") || return 1
    grep -Eiq 'DLL Name: (libstdc|libgcc|libwinpthread)' <<<"$imports" && return 1
  done
  return 0
}

echo "Wine checks in $WINEPREFIX"
check "exports 240 and 241 by ordinal only" exports_by_ordinal_only
check "programs linked statically" linked_statically
check "fresh prefix with the null graphics driver" make_prefix

# The expected positions below are worked from the layout rules for the null driver's
# 1024-pixel-wide screen: cells left 24 and right margin 12 (x scale), five modes, so at 96 dpi
# the cell width is (1024 - 36) / 5 = 197 and mode i's 32-pixel icon starts at
# 24 + (i - 1) x 197 + (197 - 32) / 2, that is 106, 303, 500, 697, 894; with the date and the
# signal shown the icon row's top is 36 and the item is 32 + 38 = 70 high, placed below the
# host's 26-pixel task bar. The settings picture (16 x 16) sits at 2, (32 - 16) / 2 - 1 = 7.
run_host first first-start.host
check "first start: the host ran its script" finished first
check "first start: a 1024 x 768 screen at 96 dpi" said first "screen 1024x768, 96 x 96 dpi"
check "first start: 32 pictures and dialog 500 in the library" \
  said first "resources: 32 pictures, dialog 500 present"
check "first start: height 70 at the first refresh query" \
  said_in_order first "start: item window" "query: 1, height 70"
for document in KavriModes/KavriPhone.txt KavriModes/KavriMode{1,2,3,4,5}.txt KavriLog.txt \
  KavriIcons KavriLang KavriCallFilter; do
  check "first start: $document written" exists first "$document"
done
check "first start: the phone settings hold mode 3" holds first KavriModes/KavriPhone.txt \
  "<DefaultMode : 3>"
check "first start: the companion started with SetMode 3" companion_log_is first "SetMode 3"
check "first start: the item window spans the host below its task bar" \
  said first "item-rect 0 26 1024 70"
check "first start: mode 3 checked after the refresh message" said first "picture 133 at 500 36"
check "first start: the settings picture" said first "picture 145 at 2 7"
check "first start: screenshot written" is_png first first-start.png
check "first start: height again after clear-cache, then no change" \
  said_in_order first "clear-cache: 0" "query: 1, height 70" "query: 0"

run_host tap tap.host
check "tap: the host ran its script" finished tap
check "tap: cell 2 checked after the companion's refresh" \
  said_in_order tap "tap 320 50" "picture 132 at 303 36" "picture 133 not found"
check "tap: another program's SetMode 4 shows after the refresh message" \
  said_in_order tap 'companion "SetMode 4": started' "picture 134 at 697 36" \
    "picture 132 not found"
check "tap: the navigation pad and the action key commit mode 5" \
  said_in_order tap "key up: 0" "key right: 1" "action: 0" "picture 135 at 894 36"
check "tap: the companion got SetMode 2, 4, 5, Tools and Lock" \
  companion_log_is tap "SetMode 3" "SetMode 2" "SetMode 4" "SetMode 5" "Tools" "Lock"
check "tap: the phone settings hold mode 5" holds tap KavriModes/KavriPhone.txt \
  "<DefaultMode : 5>"
check "tap: screenshot written" is_png tap tap.png

run_host no-key options-without-key.host
check "options without the registry entry: the host ran its script" finished no-key
check "options without the registry entry: a disabled item has no window" \
  said_in_order no-key "start: no item window" "start: item window"
check "options without the registry entry: the dialog ends with OK" \
  said no-key "options: result 1"
check "options without the registry entry: D-PAD off stored" \
  holds no-key KavriModes/KavriPhone.txt "<KavriTodayDPad : 0>"
check "options without the registry entry: no entry created" said no-key "selectability missing"

# As an installation would, the Today screen's entry for the item exists before the dialog runs.
registry add 'HKLM\Software\Microsoft\Today\Items\KavriToday' /f
run_host options options.host
check "options: the host ran its script" finished options
check "options: opening writes Selectability 2 from the default D-PAD setting" \
  said_in_order options "options: open" "selectability 2"
check "options: the boxes open from the default phone settings" \
  said_in_order options 'check "Date" 1' 'check "Operator / Signal" 1' 'check "Icon" 1' \
    'check "Text" 0' 'check "Use with D-PAD" 1' 'check "One Line display" 0' \
    'check "Settings Icon" 1' 'margin "0"' 'click "Use with D-PAD"'
check "options: D-PAD off writes Selectability 0" \
  said_in_order options 'click "Use with D-PAD"' "selectability 0" 'click "One Line display"'
check "options: One Line display turns Icon off" \
  said_in_order options 'click "One Line display"' 'check "Icon" 0' 'check "Text" 0' \
    'check "Use with D-PAD" 0' 'check "One Line display" 1'
for entry in "<KavriTodayDPad : 0>" "<KavriOneLine : 1>" "<KavriTodayIcon : 0>" \
  "<KavriTodayMarginRight : 20>"; do
  check "options: the phone settings hold $entry" holds options KavriModes/KavriPhone.txt "$entry"
done
check "options: Save And Quit ends the dialog with 0" \
  said_in_order options 'click "Save And Quit"' "options: result 0" "selectability 0"
check "options: the next start uses the one-line layout (height 20)" \
  said_in_order options "stop" "start: item window" "query: 1, height 20"
check "options: dialog screenshot written" is_png options options.png

# At 192 dpi: s = 2, cell width (1024 - 72) / 5 = 190, mode 3's 64-pixel icon at
# 48 + 2 x 190 + (190 - 64) / 2 = 491 and row top 72; height 64 + 76 = 140 below a 52-pixel
# task bar; the 32-pixel settings picture at 4, (64 - 32) / 2 - 1 = 15.
registry add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f
run_host large large.host
check "192 dpi: the host ran its script" finished large
check "192 dpi: the screen reports 192 dpi" said large "screen 1024x768, 192 x 192 dpi"
check "192 dpi: the height doubles to 140" said_in_order large "start: item window" \
  "query: 1, height 140"
check "192 dpi: the item window below the doubled task bar" said large "item-rect 0 52 1024 140"
check "192 dpi: mode 3 checked, large picture" said large "picture 140 at 491 72"
check "192 dpi: the large settings picture" said large "picture 146 at 4 15"
check "192 dpi: screenshot written" is_png large large.png
registry delete 'HKCU\Control Panel\Desktop' /v LogPixels /f

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
