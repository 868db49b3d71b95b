#!/usr/bin/env bash
# check-imports.sh OBJDUMP LIBRARY LIST: every function that LIBRARY imports (DLL and name, read
# from its import table) stands in LIST (win32/library/imports.txt); prints those that do not
# and fails.
set -uo pipefail
objdump=${1:?usage: check-imports.sh OBJDUMP LIBRARY LIST}
library=${2:?usage: check-imports.sh OBJDUMP LIBRARY LIST}
list=${3:?usage: check-imports.sh OBJDUMP LIBRARY LIST}

table=$("$objdump" -p "$library") || exit 1
imported=$(awk '/DLL Name:/ { dll = $3; next }
  /^$/ { dll = "" }
  dll != "" && /^\t[0-9a-f]+\t/ { print dll, $NF }' <<<"$table")
[[ -n $imported ]] || { echo "  no imports read from $library"; exit 1; }
unlisted=$(comm -23 <(sort -u <<<"$imported") \
  <(grep -v '^#' "$list" | awk -F'\t' '{ print $1, $2 }' | sort -u))
if [[ -n $unlisted ]]; then
  echo "  imports not on $(basename "$list"):"
  sed 's/^/    /' <<<"$unlisted"
  exit 1
fi
