# SPDX-License-Identifier: MIT
# A private Wine and a private X server for running the Windows program here.
# shellcheck shell=bash
#
#   wine_use_prefix DIR      Wine keeps its C: drive and registry in DIR; nothing of the user's
#   wine_start_x DIR [wm]    an X server of our own (display number picked by Xvfb, screen
#                            $WINE_X_SCREEN, default 1280x1024x24), with
#                            openbox when asked for, its files in DIR; sets DISPLAY
#   wine_stop                ends every Windows program of the prefix, then the X server

wine_use_prefix() {
    export WINEPREFIX="$1"
    export WINEARCH=win64
    # Wine would offer to download Mono and Gecko, and copy the Start-menu shortcuts an
    # installer makes into the desktop's menus of the Unix user; no debug chatter.
    export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
    export WINEDEBUG=-all
    mkdir -p "$WINEPREFIX"
}

WINE_X_PIDS=()
wine_start_x() {
    local dir="$1" wm="${2:-}" tries
    mkdir -p "$dir"
    : >"$dir/display"
    Xvfb -displayfd 3 -screen 0 "${WINE_X_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
    WINE_X_PIDS+=($!)
    for tries in $(seq 100); do
        [ -s "$dir/display" ] && break
        sleep 0.1
    done
    [ -s "$dir/display" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(head -1 "$dir/display")"
    if [ "$wm" = wm ]; then
        openbox >"$dir/openbox.log" 2>&1 &
        WINE_X_PIDS+=($!)
        sleep 1
    fi
}

# (Quietly: bash would report each program that wineserver -k ends as "Killed".)
wine_stop() {
    {
        if [ -n "${WINEPREFIX:-}" ]; then
            wineserver -k || true
            wineserver -w || true
        fi
        local pid
        for pid in "${WINE_X_PIDS[@]}"; do
            kill "$pid" || true
            wait "$pid" || true
        done
        wait || true
    } 2>/dev/null
    WINE_X_PIDS=()
}

# Waits up to $2 seconds for a top-level window titled exactly $1; prints its id.
wine_wait_window() {
    local title="$1" seconds="$2" id i
    for i in $(seq $((seconds * 2))); do
        id="$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -1 || true)"
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.5
    done
    return 1
}
