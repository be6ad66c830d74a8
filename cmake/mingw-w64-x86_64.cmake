# SPDX-License-Identifier: MIT
# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads).
#
# The Windows builds of Qt, SDL2, oneTBB and libsndfile live in one prefix that
# scripts/windows/build makes once per machine. It is taken from AMBREL_WIN_PREFIX (cache
# variable or environment); without one, the complete prefix ~/.cache/ambrel/mingw64 (or
# under $AMBREL_WIN_CACHE) is used.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(CMAKE_AR ${_triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triple}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT AMBREL_WIN_PREFIX AND DEFINED ENV{AMBREL_WIN_PREFIX})
    set(AMBREL_WIN_PREFIX "$ENV{AMBREL_WIN_PREFIX}")
endif()
if(NOT AMBREL_WIN_PREFIX)
    if(DEFINED ENV{AMBREL_WIN_CACHE})
        set(_cache "$ENV{AMBREL_WIN_CACHE}")
    else()
        set(_cache "$ENV{HOME}/.cache/ambrel")
    endif()
    if(EXISTS "${_cache}/mingw64/.complete")
        set(AMBREL_WIN_PREFIX "${_cache}/mingw64")
    endif()
endif()
# try_compile projects read this file again: hand the prefix on to them.
set(AMBREL_WIN_PREFIX "${AMBREL_WIN_PREFIX}" CACHE PATH "Prefix holding the Windows builds of Qt, SDL2, oneTBB and libsndfile")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES AMBREL_WIN_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
if(AMBREL_WIN_PREFIX)
    list(PREPEND CMAKE_FIND_ROOT_PATH "${AMBREL_WIN_PREFIX}")
    list(PREPEND CMAKE_PREFIX_PATH "${AMBREL_WIN_PREFIX}")
    # pkg-config must see the Windows libraries only, never the host's.
    set(ENV{PKG_CONFIG_LIBDIR} "${AMBREL_WIN_PREFIX}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Qt's host tools (moc, rcc, uic) come from the host's Qt of the same version.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
if(NOT QT_HOST_PATH)
    set(QT_HOST_PATH /usr CACHE PATH "")
endif()
