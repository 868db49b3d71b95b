# Cross-compiles the real library and its programs for 64-bit Windows with Debian's
# g++-mingw-w64-x86-64-win32: a check that the sources stay free of 32-bit assumptions.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KAVRI_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
