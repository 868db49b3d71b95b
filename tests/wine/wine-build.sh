# Sourced by the Wine stages: what a mingw-w64 build folder was built for.
#   build_objdump BUILD    the objdump of the build's own target
#   registry_view BUILD    the `reg` switch of the registry view its host reads (/reg:32, /reg:64)
build_objdump() {
  sed -n 's/^CMAKE_OBJDUMP:FILEPATH=//p' "$1/CMakeCache.txt"
}

registry_view() {
  if "$(build_objdump "$1")" -f "$1/win32/kavri-today-host.exe" | grep -q 'pei-i386'; then
    echo /reg:32
  else
    echo /reg:64
  fi
}
