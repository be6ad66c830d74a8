# SPDX-License-Identifier: MIT
# Shared by scripts/run and scripts/test: package set-up and configuring the build.
# shellcheck shell=bash

AMBREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# What building needs, and what the program needs to run on a desktop.
AMBREL_BUILD_PACKAGES=(cmake g++ make pkg-config qt6-base-dev qt6-qpa-plugins libsndfile1-dev libsdl2-dev libseccomp-dev libtbb-dev
    fonts-liberation)
# What the test suite needs on top: a private sound server and its recorder for the
# end-to-end sound tests, a headless Wayland compositor and Qt's Wayland plugin for the
# Wayland test, the desktop's validators and the manual page reader for the install test,
# FUSE for the test of a share that never answers, Qt's platform interface for the window
# tests' window-system requests, Python for the check that the committed pictures are
# current, hardening-check for the program's hardening, and a private X server with a window
# manager and a pointer driven by XTest for the test that drags a file out to another program,
# whose drop target reads the drop's X11 selection itself through libxcb.
AMBREL_TEST_PACKAGES=(pulseaudio pulseaudio-utils weston qt6-wayland desktop-file-utils appstream file
    man-db libfuse3-dev fuse3 qt6-base-private-dev python3 devscripts xvfb openbox xdotool libxcb1-dev)
# The format check's clang-format: one version judges the tree, the one Debian 12 ships.
# Where the release has none of that version (Debian 13), the check is left out.
if [ -r /etc/os-release ] && [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = bookworm ]; then
    AMBREL_TEST_PACKAGES+=(clang-format-14)
fi

# Installs whichever of the given Debian packages are missing; does nothing when all are there.
ambrel_ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Installing ${missing[*]} needs root or sudo." >&2; return 1; }
        sudo=(sudo)
    fi
    echo "Installing ${missing[*]}"
    # Another installation may be running: wait for its lock rather than fail.
    local apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=900)
    # apt-get update takes the package lists' lock without waiting for it: try again a while.
    local tries=0
    until "${apt[@]}" update; do
        tries=$((tries + 1))
        [ "$tries" -lt 60 ] || return 1
        sleep 10
    done
    "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
}

# Copies the tree as a fresh clone has it into the folder given: the tracked files and the
# new ones that are not ignored, and no build output.
ambrel_export_tree() {
    local dest="$1"
    mkdir -p "$dest"
    if git -C "$AMBREL_ROOT" rev-parse --git-dir >/dev/null 2>&1; then
        git -C "$AMBREL_ROOT" ls-files -z --cached --others --exclude-standard |
            tar -C "$AMBREL_ROOT" --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$dest" -xf -
    else
        tar -C "$AMBREL_ROOT" --exclude=./build -cf - . | tar -C "$dest" -xf -
    fi
}

# Configures (first time only) and builds one preset.
ambrel_build() {
    local preset="$1"
    local dir="$AMBREL_ROOT/build/$preset"
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake --preset "$preset" -S "$AMBREL_ROOT" >/dev/null
    fi
    cmake --build "$dir" -j "$(nproc)"
}
