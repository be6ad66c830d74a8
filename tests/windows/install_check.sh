#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the NSIS installer silently into a private Wine and checks what a Windows user gets:
# the program and its plugins in Program Files, the Start-menu shortcut, the uninstaller and its
# entry with the version; then the installed program opens its main window on a private X
# server; then the silent uninstall takes it all away again.
#   install_check.sh Ambrel-<version>-win64.exe
set -euo pipefail
source "$(dirname "$0")/wine.sh"
installer="$(realpath "$1")"
work="$(mktemp -d)"
trap 'wine_stop; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

wine_use_prefix "$work/wine"
wine "$installer" /S >"$work/install.log" 2>&1 || fail "the installer failed: $(cat "$work/install.log")"
wineserver -w

dir="$WINEPREFIX/drive_c/Program Files/Ambrel"
for f in Ambrel.exe Uninstall.exe platforms/qwindows.dll styles/qwindowsvistastyle.dll Qt6Core.dll; do
    [ -f "$dir/$f" ] || fail "the installer put no $f into Program Files\\Ambrel"
done
find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/Ambrel/Ambrel.lnk' | grep -q . \
    || fail "no Start-menu shortcut Ambrel"
grep -q '"DisplayVersion"="1.0.0.2"' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" \
    || fail "no uninstall entry with version 1.0.0.2"
grep -q '"DisplayIcon"=".*Ambrel.exe"' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" \
    || fail "the uninstall entry shows no program icon"

wine_start_x "$work/x"
(cd "$dir" && exec wine "C:\\Program Files\\Ambrel\\Ambrel.exe") >"$work/run.log" 2>&1 &
program=$!
if ! wine_wait_window "Ambrel By Tobrin" 60 >/dev/null; then
    kill -0 "$program" 2>/dev/null && fail "the installed program shows no main window"
    fail "the installed program ended at start: $(cat "$work/run.log")"
fi
kill -0 "$program" 2>/dev/null || fail "the installed program ended after showing its window"
{ wineserver -k; wait "$program"; } 2>/dev/null || true

wine "$dir/Uninstall.exe" /S
wineserver -w
for i in $(seq 30); do
    [ -e "$dir/Ambrel.exe" ] || break
    sleep 1
done
[ ! -e "$dir/Ambrel.exe" ] || fail "the uninstaller left Ambrel.exe behind"
echo "installed, started and uninstalled"
