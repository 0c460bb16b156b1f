# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the POSIX threads flavour,
# which std::thread and Qt need). KORVALEN_MINGW_PREFIX names the folder the Windows
# dependencies were built into (scripts/install-windows-deps).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

# The prefix must reach try_compile projects too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVALEN_MINGW_PREFIX)
if(NOT KORVALEN_MINGW_PREFIX AND DEFINED ENV{KORVALEN_MINGW_PREFIX})
  set(KORVALEN_MINGW_PREFIX $ENV{KORVALEN_MINGW_PREFIX})
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${KORVALEN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The host's pkg-config would hand out Linux libraries.
set(PKG_CONFIG_EXECUTABLE "" CACHE FILEPATH "no pkg-config when cross-compiling" FORCE)
