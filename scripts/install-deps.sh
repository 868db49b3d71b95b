#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing (as root, through apt-get).
# Usage: scripts/install-deps.sh [build|test|win32]...  (build is always included)
set -euo pipefail

build_packages=(
  git ca-certificates build-essential cmake ninja-build pkg-config
  libicu-dev libfreetype-dev libpng-dev libjpeg62-turbo-dev libgif-dev
  nlohmann-json3-dev libcli11-dev libsdl2-dev fonts-wine fonts-dejavu-core
  libfontconfig-dev fonts-droid-fallback
)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev chromium)
# The phone's pointer width first: 32-bit mingw-w64 and 32-bit Wine from the i386 architecture;
# the 64-bit compiler and loader build and run the 64-bit check.
win32_packages=(g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 wine wine32:i386 wine64)

wanted=("${build_packages[@]}")
for group in "$@"; do
  case $group in
    build) ;;
    test) wanted+=("${test_packages[@]}") ;;
    win32) wanted+=("${win32_packages[@]}") ;;
    *) echo "install-deps: unknown group '$group' (build, test, win32)" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed'; then
    missing+=("$package")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "install-deps: these Debian packages are missing: ${missing[*]}" >&2
  echo "install-deps: run this script as root, or: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# wine32 comes from the i386 architecture, which a fresh machine does not have yet.
if [[ " ${missing[*]} " == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
# apt's own words stay with a failure: which package, and why.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! apt-get update -qq >"$log" 2>&1; then
  echo "install-deps: apt-get update failed:" >&2
  cat "$log" >&2
  exit 1
fi
if ! apt-get install -y -qq --no-install-recommends "${missing[@]}" >"$log" 2>&1; then
  echo "install-deps: apt-get install ${missing[*]} failed:" >&2
  cat "$log" >&2
  exit 1
fi
