# SPDX-License-Identifier: MIT
# Shared by the Windows scripts: the cross toolchain's packages, its cache, and a private Wine.
# shellcheck shell=bash

source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"

# The cross compilers, Wine to run what they make, NSIS for the installer, and the tools the
# build and the package checks use.
AMBREL_WIN_PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
    binutils-mingw-w64-x86-64 wine wine64 libwine nsis ninja-build cmake dpkg-dev python3 python3-pefile
    xvfb xdotool)

# The Windows builds of these Debian source packages make up the toolchain's prefix, in the
# order they are built (each after what it links against). Qt must be the host's own Qt
# version: its moc, rcc and uic do the host side of the cross build.
AMBREL_WIN_SOURCES=(qt6-base libsdl2 onetbb libogg libvorbis flac opus mpg123 lame libsndfile)

# Debian version of a source package to build: what the host has installed for Qt, SDL2,
# oneTBB and libsndfile (the Windows build then matches the Linux one), else the archive's.
ambrel_win_source_version() {
    local src="$1" bin="" version
    case "$src" in
        qt6-base) bin=qt6-base-dev ;;
        libsdl2) bin=libsdl2-dev ;;
        onetbb) bin=libtbb-dev ;;
        libsndfile) bin=libsndfile1-dev ;;
    esac
    version=""
    if [ -n "$bin" ]; then
        version="$(dpkg-query -W -f='${source:Version}' "$bin" 2>/dev/null || true)"
    fi
    if [ -z "$version" ]; then
        version="$(apt-cache showsrc "$src" | sed -n 's/^Version: //p' | sort -V | tail -1)"
    fi
    printf '%s\n' "$version"
}

# "6.4.2+dfsg-10" -> "6.4.2"
ambrel_win_upstream() {
    local v="${1#*:}"
    v="${v%-*}"
    printf '%s\n' "${v%%+*}"
}

# Where the toolchain's caches live; AMBREL_WIN_CACHE moves them (e.g. to time a build from an
# empty cache).
ambrel_win_cache_root() {
    printf '%s\n' "${AMBREL_WIN_CACHE:-$HOME/.cache/ambrel}"
}

# A private Wine and X server, shared with the tests.
source "$AMBREL_ROOT/tests/windows/wine.sh"
