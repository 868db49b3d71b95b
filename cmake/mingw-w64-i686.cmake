# Cross-compiles the real library and its programs for 32-bit Windows, the phone's pointer
# width, with Debian's g++-mingw-w64-i686-win32.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KAVRI_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
