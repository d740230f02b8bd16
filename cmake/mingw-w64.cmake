# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix thread model, so
# std::thread and std::mutex work) and runs what it builds (tests, test discovery) with wine.
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#         -DVELQUIN_WINDOWS_SYSROOT=build/windows/sysroot
# scripts/build-windows does this; scripts/windows-sysroot builds the sysroot (OpenSSL and
# pugixml from Debian's source packages).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELQUIN_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELQUIN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELQUIN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VELQUIN_MINGW_PREFIX}-windres)
set(CMAKE_AR ${VELQUIN_MINGW_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${VELQUIN_MINGW_PREFIX}-ranlib CACHE FILEPATH "")

# The dependencies' sysroot; the toolchain file is read again for every try_compile, where
# only the environment and the variables listed below carry over.
if(NOT VELQUIN_WINDOWS_SYSROOT AND DEFINED ENV{VELQUIN_WINDOWS_SYSROOT})
  set(VELQUIN_WINDOWS_SYSROOT $ENV{VELQUIN_WINDOWS_SYSROOT})
endif()
if(NOT VELQUIN_WINDOWS_SYSROOT)
  get_filename_component(VELQUIN_WINDOWS_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build/windows/sysroot
    ABSOLUTE)
endif()
set(VELQUIN_WINDOWS_SYSROOT ${VELQUIN_WINDOWS_SYSROOT} CACHE PATH
  "Windows builds of the dependencies (scripts/windows-sysroot)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELQUIN_WINDOWS_SYSROOT)

# Headers and libraries come from the sysroot and the compiler's own folder only, never from
# the build machine's /usr; programs (ninja, pkg-config, ...) from the build machine.
set(CMAKE_FIND_ROOT_PATH ${VELQUIN_WINDOWS_SYSROOT} /usr/${VELQUIN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${VELQUIN_WINDOWS_SYSROOT}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# The compiler's runtime (libgcc, libstdc++, winpthread) is linked into every DLL and program
# we build, so the package ships no runtime DLLs of its own: an application folder holding a
# libstdc++-6.dll of another gcc version (common among mingw programs) cannot break ours,
# and MSVC, C# and Python callers of the C API need nothing of gcc's. The Windows system
# libraries of mingw are static import libraries, so -static only changes winpthread;
# OpenSSL is linked by its import libraries' full paths and stays in its DLLs.
set(velquin_static_runtime "-static")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${velquin_static_runtime}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${velquin_static_runtime}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${velquin_static_runtime}")

# Test programs, and gtest's discovery of their cases, run under wine (scripts/wine-run),
# always in a wine prefix of this build's own (never ~/.wine): $WINEPREFIX when set at
# configure time, else build/windows/wineprefix beside the sysroot. wine-run makes the
# prefix quietly on first use (no dialogs; wine's .NET and HTML engines left out) and keeps
# a wine server up between programs (a cold wine start costs about 2 s). The programs find
# the OpenSSL DLLs in the sysroot and velquin.dll in the build folder.
if(NOT VELQUIN_WINEPREFIX)
  if(DEFINED ENV{WINEPREFIX})
    set(VELQUIN_WINEPREFIX $ENV{WINEPREFIX})
  else()
    get_filename_component(VELQUIN_WINEPREFIX ${VELQUIN_WINDOWS_SYSROOT}/../wineprefix ABSOLUTE)
  endif()
endif()
set(VELQUIN_WINEPREFIX ${VELQUIN_WINEPREFIX} CACHE PATH "The wine prefix the Windows programs run in")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELQUIN_WINEPREFIX)
find_program(VELQUIN_WINE wine)
if(VELQUIN_WINE)
  get_filename_component(VELQUIN_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run ABSOLUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELQUIN_WINE_RUN} --path ${VELQUIN_WINDOWS_SYSROOT}/bin
    --path ${CMAKE_BINARY_DIR} ${VELQUIN_WINEPREFIX})
endif()
