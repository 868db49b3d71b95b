#!/usr/bin/env bash
# The host checks under Wine: KavriToday.dll, kavri-today-host.exe and KavriTools.exe of the
# given build folder, in a fresh prefix inside it, headless with the null graphics driver.
# Each case runs the host with one scenario of this folder on a fresh device and checks the trace
# and the files left behind, not only the exit codes: a program that Wine cannot start may
# still exit 0.
set -uo pipefail

build=$(cd "${1:?usage: run-checks.sh BUILD_FOLDER}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
programs=$build/win32
source "$here/wine-build.sh"
objdump=$(build_objdump "$build")
view=$(registry_view "$build")
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
# No Mono or Gecko installers: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# Devices on drive C keep the document paths short whatever the clone's path.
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

# The registry view of the host's width, named: with both loaders installed, a plain `wine reg`
# writes the view of whichever loader runs it, not necessarily the one the host reads.
host_reg() { wine reg "$@" "$view"; }

# The server and the desktop process that wineboot starts stay without a display driver, so they
# are let go (the wait also writes the registry out) before the first program runs. A prefix
# that comes out without the null driver (seen once on a loaded machine, not reproduced) is made
# once more; wineboot's errors stay in the build folder.
make_prefix() {
  local attempt
  for attempt in 1 2; do
    stop_wine
    rm -rf "$WINEPREFIX"
    if WINEDEBUG=err+all wineboot -i >"$build/wineboot.log" 2>&1 && wineserver -w &&
      host_reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 &&
      wineserver -w &&
      grep -Fqx '"Graphics"="null"' "$WINEPREFIX/user.reg" &&
      install_phone_font; then
      return 0
    fi
    echo "  attempt $attempt made no usable prefix ($build/wineboot.log)"
  done
  return 1
}

# The phone's fonts as the simulated phone takes them in the differential stage: Tahoma from
# fonts-wine (Wine does not load the copy in its own data folder) without its Tahoma Bold, whose
# outlines are the regular weight's, so bold is GDI's synthetic bold at every size; and for the
# characters Tahoma lacks, Droid Sans Fallback linked to Tahoma (tests/diff/fonts.conf gives the
# simulated phone the same one).
install_phone_font() {
  local fonts=$WINEPREFIX/drive_c/windows/Fonts
  local fallback=/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf
  [[ -f /usr/share/wine/fonts/tahoma.ttf && -f $fallback ]] || return 1
  cp /usr/share/wine/fonts/tahoma.ttf "$fallback" "$fonts/"
  host_reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
    /v Tahoma /t REG_MULTI_SZ /d 'DroidSansFallbackFull.ttf,Droid Sans Fallback' /f >/dev/null 2>&1
}

registry() { host_reg "$@" >/dev/null 2>&1; }

# The stand-ins for the phone's own libraries, which the host's folder provides to the item.
phone_libraries=("$programs"/{aygshell,cellcore,coredll}.dll)

# run_host CASE SCENARIO [FILE...]: the host on SCENARIO with a fresh device, the FILEs of this
# folder beside it; the device's module folder is $runs/CASE/module, the trace and screenshots
# are in $runs/CASE/out.
run_host() {
  local folder=$runs/$1 file
  rm -rf "$folder"
  mkdir -p "$folder"
  cp "$programs/KavriToday.dll" "$programs/KavriTools.exe" "$programs/kavri-today-host.exe" \
    "${phone_libraries[@]}" "$folder/"
  for file in "${@:2}"; do cp "$here/$file" "$folder/"; done
  (cd "$folder" && timeout 120 wine kavri-today-host.exe "$2" --device "C:\\kavri\\$1\\device" \
    --out "C:\\kavri\\$1\\out" >host.raw 2>host.err)
  echo $? >"$folder/host.rc"
  ln -s "device/Program Files/Kavri" "$folder/module"
  echo "  $1:"
  tr -d '\r' <"$folder/host.err" | sed 's/^/    /'
  if [[ -f $folder/out/trace.jsonl ]]; then sed 's/^/    /' "$folder/out/trace.jsonl"; fi
}

finished() { [[ -s $runs/$1/out/trace.jsonl && $(cat "$runs/$1/host.rc") == 0 ]]; }
# traced_in_order CASE PATTERN...: trace lines matching each extended pattern, in this order.
traced_in_order() {
  local trace=$runs/$1/out/trace.jsonl
  shift
  awk 'NR == FNR { wanted[++n] = $0; next }
    i < n && $0 ~ wanted[i + 1] { i++ }
    END { exit i < n }' <(printf '%s\n' "$@") "$trace"
}
height() { printf '"ev":"height".*"value":%s\\}' "$1"; }
answer() { printf '"ev":"answer","msg":%s,"result":%s[,}]' "$1" "$2"; }
entry() { printf '"ev":"entry","by":"host","enabled":%s,"window":%s' "$1" "$2"; }
dialog_end() { printf '"ev":"dialog-end","by":"host","result":%s[,}]' "$1"; }
holds() { [[ -f $runs/$1/module/$2 ]] && grep -Fq -- "$3" "$runs/$1/module/$2"; }
exists() { [[ -e $runs/$1/module/$2 ]]; }
is_png() {
  [[ -s $runs/$1/out/$2 ]] &&
    [[ $(head -c 8 "$runs/$1/out/$2" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]]
}
# companion_log_is CASE LINE...: KavriTools.log holds exactly these lines.
companion_log_is() {
  local log=$runs/$1/module/KavriTools.log
  shift
  [[ -f $log && $(tr -d '\r' <"$log") == "$(printf '%s\n' "$@")" ]]
}
selectability_is() {
  local value
  value=$(host_reg query 'HKLM\Software\Microsoft\Today\Items\KavriToday' /v Selectability \
    2>/dev/null | tr -d '\r' | awk '$1 == "Selectability" { print $3 }')
  [[ $value == "$1" ]]
}

exports_by_ordinal_only() {
  local table
  table=$("$objdump" -p "$programs/KavriToday.dll") || return 1
  grep -Eq 'Ordinal Base[[:space:]]+240$' <<<"$table" &&
    grep -Eq 'Export Address Table[[:space:]]+00000002$' <<<"$table" &&
    grep -Eq '\[Name Pointer/Ordinal\] Table[[:space:]]+00000000$' <<<"$table"
}

# Only system libraries: the runtime is linked in.
linked_statically() {
  local program imports
  for program in KavriToday.dll KavriTools.exe kavri-today-host.exe; do
    imports=$("$objdump" -p "$programs/$program") || return 1
    grep -Eiq 'DLL Name: (libstdc|libgcc|libwinpthread)' <<<"$imports" && return 1
  done
  return 0
}

# The list holds the 32-bit library's imports, the phone's pointer width.
imports_listed() {
  if [[ $view == /reg:32 ]]; then
    bash "$here/check-imports.sh" "$objdump" "$programs/KavriToday.dll" \
      "$here/../../win32/library/imports.txt"
  fi
}

echo "Wine checks in $WINEPREFIX"
check "exports 240 and 241 by ordinal only" exports_by_ordinal_only
check "programs linked statically" linked_statically
check "the library imports only what win32/library/imports.txt lists" imports_listed
check "fresh prefix with the null graphics driver and the phone's fonts" make_prefix

# The positions follow the layout rules for the scenario's 240-pixel-wide screen: cells left 24
# and right margin 12, five modes, so the cell width is (240 - 36) / 5 = 40; with the date and
# the signal shown the icon row's top is 36 and the item is 32 + 38 = 70 high.
run_host first first-start.scn
check "first start: the host ran its scenario" finished first
check "first start: height 70 at the first refresh query" \
  traced_in_order first "$(entry true true)" "$(answer 1267 1)" "$(height 70)"
for document in KavriModes/KavriPhone.txt KavriModes/KavriMode{1,2,3,4,5}.txt KavriLog.txt \
  KavriIcons KavriLang KavriCallFilter; do
  check "first start: $document written" exists first "$document"
done
check "first start: the phone settings hold mode 3" holds first KavriModes/KavriPhone.txt \
  "<DefaultMode : 3>"
check "first start: the companion started with SetMode 3" companion_log_is first "SetMode 3"
check "first start: screenshots of the screen and the item" \
  eval 'is_png first first-start.png && is_png first first-start-item.png'
check "first start: the item shot is 240 x 70" \
  traced_in_order first '"ev":"shot","by":"host","file":"[^"]*first-start-item.png","w":240,"h":70'
check "first start: height again after clear-cache, then no change" \
  traced_in_order first "$(answer 1266 0)" "$(answer 1267 1)" "$(height 70)" "$(answer 1267 0)"

# A trace on a full disk (Wine's Z: drive reaches /dev/full): the host names the file and the
# reason, and exits 3 instead of saying it wrote the trace.
full_disk_trace() {
  local folder=$runs/full
  rm -rf "$folder" && mkdir -p "$folder"
  cp "$programs/KavriToday.dll" "$programs/KavriTools.exe" "$programs/kavri-today-host.exe" \
    "${phone_libraries[@]}" "$here/first-start.scn" "$folder/"
  (cd "$folder" && timeout 120 wine kavri-today-host.exe first-start.scn \
    --device 'C:\kavri\full\device' --out 'C:\kavri\full\out' --trace 'Z:\dev\full' \
    >host.raw 2>host.err)
  local rc=$?
  [[ $rc -eq 3 ]] && tr -d '\r' <"$folder/host.err" |
    grep -Fq 'Z:\dev\full: the trace was not written: ' &&
    ! grep -q 'trace written' "$folder/host.raw"
}
check "a trace on a full disk: the host names the file and why, and exits 3" full_disk_trace

# The services' own checks, in a process whose ANSI code page is Windows-1251 (Wine takes it
# from the locale's name, installed or not), so that a document read in the ANSI code page
# reads differently from one read in Windows-1252. A new code page makes Wine rewrite its font
# links, so the prefix's registry is put back afterwards.
service_checks() {
  local folder=$runs/services
  rm -rf "$folder" && mkdir -p "$folder/registry"
  cp "$programs/kavri-service-checks.exe" "${phone_libraries[@]}" "$folder/"
  wineserver -w
  cp "$WINEPREFIX"/*.reg "$folder/registry/"
  (cd "$folder" && LC_ALL=ru_RU.UTF-8 timeout 60 wine kavri-service-checks.exe >checks.raw 2>&1)
  local rc=$?
  stop_wine
  wineserver -w
  cp "$folder"/registry/*.reg "$WINEPREFIX/"
  tr -d '\r' <"$folder/checks.raw" | sed 's/^/    /'
  [[ $rc -eq 0 ]] && grep -q '^ok ' "$folder/checks.raw" && ! grep -q '^FAIL' "$folder/checks.raw"
}
check "the services' own checks under the Windows-1251 ANSI code page" service_checks

# The default device's entry lets the item take the selection.
registry add 'HKLM\Software\Microsoft\Today\Items\KavriToday' /v Selectability /t REG_DWORD \
  /d 2 /f
run_host tap tap.scn
check "tap: the host ran its scenario" finished tap
check "tap: the navigation pad takes the selection and a step" \
  traced_in_order tap "$(answer 1268 1)" "$(answer 1270 1)" "$(answer 1271 0)"
check "tap: the companion got SetMode 3, 2 and 5, Tools and Lock" \
  companion_log_is tap "SetMode 3" "SetMode 2" "SetMode 5" "Tools" "Lock"
check "tap: the phone settings hold mode 5" holds tap KavriModes/KavriPhone.txt \
  "<DefaultMode : 5>"
check "tap: screenshot written" is_png tap tap.png

# The same number as binary bytes is no DWORD: the item is not selectable.
registry add 'HKLM\Software\Microsoft\Today\Items\KavriToday' /v Selectability /t REG_BINARY \
  /d 02000000 /f
run_host binary selectability-binary.scn
check "Selectability as binary bytes: the host ran its scenario" finished binary
check "Selectability as binary bytes: the selection is refused twice" \
  traced_in_order binary '"ev":"select-refused","by":"host","reason":"Selectability is not 2"' \
  '"ev":"select-refused","by":"host","reason":"Selectability is not 2"'
check "Selectability as binary bytes: no selection or key reaches the item" \
  eval '! grep -Eq "\"msg\":(1268|1270)[,}]" "$runs/binary/out/trace.jsonl"'

registry delete 'HKLM\Software\Microsoft\Today\Items\KavriToday' /f
run_host no-key options-without-key.scn
check "options without the registry entry: the host ran its scenario" finished no-key
check "options without the registry entry: a disabled item has no window" \
  traced_in_order no-key "$(entry false false)" "$(entry true true)"
check "options without the registry entry: the dialog ends with OK" \
  traced_in_order no-key '"ev":"dialog-open"' "$(dialog_end 1)"
check "options without the registry entry: D-PAD off stored" \
  holds no-key KavriModes/KavriPhone.txt "<KavriTodayDPad : 0>"
check "options without the registry entry: no entry created" eval '! selectability_is 0x0'

# As an installation would, the Today screen's entry for the item exists before the dialog runs.
registry add 'HKLM\Software\Microsoft\Today\Items\KavriToday' /f
run_host options options.scn
check "options: the host ran its scenario" finished options
for entry in "<KavriTodayDPad : 0>" "<KavriOneLine : 1>" "<KavriTodayIcon : 0>" \
  "<KavriTodayMarginRight : 20>"; do
  check "options: the phone settings hold $entry" holds options KavriModes/KavriPhone.txt "$entry"
done
check "options: D-PAD off wrote Selectability 0" selectability_is 0x0
check "options: Save And Quit ends the dialog with 0, the item starts one line high (20)" \
  traced_in_order options "$(dialog_end 0)" "$(entry true true)" "$(height 20)"
check "options: dialog screenshot written" is_png options options.png

# At 192 dpi: s = 2, height 64 + 76 = 140 below a 52-pixel task bar.
run_host large large.scn
check "192 dpi: the host ran its scenario" finished large
check "192 dpi: the height doubles to 140" traced_in_order large "$(entry true true)" \
  "$(height 140)"
check "192 dpi: the item shot is 480 x 140" \
  traced_in_order large '"ev":"shot","by":"host","file":"[^"]*large.png","w":480,"h":140'
check "192 dpi: the density is put back after the run" \
  eval '! host_reg query "HKCU\\Control Panel\\Desktop" /v LogPixels >/dev/null 2>&1'

# The options page at exactly 192 dpi: SHInitDialog puts it below the doubled task bar (52) and
# the item raises it by as much, so it covers the 480 x 640 screen.
run_host large-options large-options.scn
check "192 dpi options: the host ran its scenario" finished large-options
check "192 dpi options: the page covers the screen" traced_in_order large-options \
  '"ev":"dialog-place","by":"host","left":0,"top":0,"right":480,"bottom":640}' "$(dialog_end 0)"

# A tap by name needs the item's paints, which only kavri-sim watches: the host refuses the
# scenario before it runs, naming the line.
run_host tap-by-name tap-by-name.scn
refused_by_name() {
  [[ $(cat "$runs/tap-by-name/host.rc") == 2 ]] &&
    grep -Fq "tap-by-name.scn:2: tap mode needs kavri-sim" "$runs/tap-by-name/host.err" &&
    [[ ! -e $runs/tap-by-name/out/trace.jsonl ]]
}
check "a tap by name: refused before the run with its line" refused_by_name

# The host answers the scenario's checks as Windows does: a locale is known when Windows has it,
# whether kavri-sim has its pictures or not, and a .reg file is refused before the run, named
# with its line, since only kavri-sim imports one.
run_host host-checks host-checks.scn host-checks.reg
refused_registry_file() {
  [[ $(cat "$runs/host-checks/host.rc") == 2 ]] &&
    grep -Fq "host-checks.scn:5: in host-checks.reg:1: a .reg file is imported by kavri-sim only" \
      "$runs/host-checks/host.err" &&
    [[ ! -e $runs/host-checks/out/trace.jsonl ]]
}
check "the host's checks: a locale only Windows has, then a .reg file refused" \
  refused_registry_file
run_host unknown-locale unknown-locale.scn
names_windows_locales() {
  [[ $(cat "$runs/unknown-locale/host.rc") == 2 ]] &&
    tr -d '\r' <"$runs/unknown-locale/host.err" |
    grep -Eq "^unknown-locale.scn:2: no date and time pictures for locale 'xx-YY'; known: [a-z]{2,3}-[^ ]+ .* sv-SE "
}
check "the host's checks: an unknown locale, refused naming Windows' locales" names_windows_locales

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
