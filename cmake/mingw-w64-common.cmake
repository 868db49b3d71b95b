# The settings both mingw-w64 toolchain files share; each sets KAVRI_MINGW_TRIPLE and
# CMAKE_SYSTEM_PROCESSOR first. Debian's win32 thread model, linked statically so that nothing
# but the system's own libraries is needed at run time.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${KAVRI_MINGW_TRIPLE}-gcc-win32)
set(CMAKE_CXX_COMPILER ${KAVRI_MINGW_TRIPLE}-g++-win32)
set(CMAKE_RC_COMPILER ${KAVRI_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${KAVRI_MINGW_TRIPLE}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${KAVRI_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
