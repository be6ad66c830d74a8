#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the NSIS installer silently into a private Wine and checks what a Windows user gets:
# in Program Files exactly the zip's files (the program, its decoder helper, its plugins and
# DLLs, README.txt and the licences) and the uninstaller; the Start-menu shortcut; the uninstall
# entry with the version, icon, install folder, size and quiet uninstall command; in the
# installer's script, a page showing Ambrel's licence as text that flows, and Ambrel's name and
# version on the pages' bottom line. Then the installed program opens its main window on a
# private X server; then the silent uninstall takes it all away again: no file of it and no
# registry key of it is left. The same once more with a Start-menu folder of the user's own.
#   install_check.sh Ambrel-<version>-win64.exe Ambrel-<version>-win64.zip project.nsi LICENSE
set -euo pipefail
source "$(dirname "$0")/wine.sh"
installer="$(realpath "$1")"
zip="$(realpath "$2")"
nsis_script="$3"
licence="$(realpath "$4")"
work="$(mktemp -d)"
trap 'wine_stop; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The installer's pages come from its script. The licence page shows LICENSE's text, each
# paragraph one line that the page wraps to its width, not LICENSE's own lines wrapped again.
page_text="$(sed -n 's/^ *!insertmacro MUI_PAGE_LICENSE "\(.*\)"\r*$/\1/p' "$nsis_script")"
[ -n "$page_text" ] && [ -f "$page_text" ] || fail "the installer has no licence page with a text file"
[ "$(tr -s ' \r\n' '\n\n\n' <"$page_text")" = "$(tr -s ' \r\n' '\n\n\n' <"$licence")" ] \
    || fail "the licence page's text $page_text is not LICENSE's"
paragraphs() { # file: one line per paragraph, with how many lines it has
    awk '/^[ \r]*$/ { if (n) print n; n = 0; next } { n++ } END { if (n) print n }' "$1"
}
[ "$(paragraphs "$page_text" | wc -l)" = "$(paragraphs "$licence" | wc -l)" ] \
    || fail "the licence page's text has other paragraphs than LICENSE"
[ "$(paragraphs "$page_text" | sort -u)" = 1 ] \
    || fail "the licence page's text breaks lines inside a paragraph (lines per paragraph: $(paragraphs "$page_text" | tr '\n' ' '))"
# The bottom line of the installer's pages names Ambrel and its version, not the installer tool.
grep -Eq "^ *BrandingText ([\"'])Ambrel 1\\.0\\.0\\.2\\1[[:space:]]*\$" "$nsis_script" \
    || fail "the installer's branding text is not \"Ambrel 1.0.0.2\": $(grep -E '^ *BrandingText' "$nsis_script" || echo 'NSIS'"'"'s own')"

# Every file and folder of the Windows drive, but the ones Windows and Wine keep for
# themselves (temporary files, the system folder).
drive_files() {
    (cd "$WINEPREFIX/drive_c" && find . -mindepth 1 ! -ipath '*/temp/*' ! -ipath '*/temp' \
        ! -path './windows/*' ! -path './windows' | sort)
}
# The registry keys the installer may write: the uninstall entry and the maker's key.
ambrel_keys() {
    grep -ih -e '^\[.*\\\\uninstall\\\\ambrel\]' -e '^\[software\\\\ambrel developers' \
        "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" || true
}
# One value of the uninstall entry, as reg.exe shows it ("REG_SZ  C:\...").
entry() {
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ambrel' /v "$1" 2>/dev/null \
        | tr -d '\r' | sed -n "s/^ *$1 *//p"
}

wine_use_prefix "$work/wine"
# The X server comes first: a Wine server started without one keeps its desktop off screen.
wine_start_x "$work/x"
wine wineboot -i >/dev/null 2>&1
wineserver -w
drive_files >"$work/before.txt"

wine "$installer" /S >"$work/install.log" 2>&1 || fail "the installer failed: $(cat "$work/install.log")"
wineserver -w

dir="$WINEPREFIX/drive_c/Program Files/Ambrel"
mkdir -p "$work/zip"
unzip -q "$zip" -d "$work/zip"
(cd "$work/zip"/*/ && find . -type f | sort) >"$work/zip.txt"
(cd "$dir" && find . -type f ! -path ./Uninstall.exe | sort) >"$work/installed.txt"
diff -u "$work/zip.txt" "$work/installed.txt" >"$work/files.diff" \
    || fail "the installer put other files than the zip's into Program Files\\Ambrel: $(cat "$work/files.diff")"
for f in Ambrel.exe ambrel-decoder.exe Uninstall.exe README.txt licenses/Ambrel/LICENSE.txt licenses/qt6-base/LGPL-3.0-only.txt; do
    [ -f "$dir/$f" ] || fail "the installer put no $f into Program Files\\Ambrel"
done
cmp -s "$licence" "$dir/licenses/Ambrel/LICENSE.txt" || fail "the installed licences\\Ambrel\\LICENSE.txt is not Ambrel's"
find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/Ambrel/Ambrel.lnk' | grep -q . \
    || fail "no Start-menu shortcut Ambrel"

[ "$(entry DisplayVersion)" = "REG_SZ    1.0.0.2" ] || fail "the uninstall entry's version is \"$(entry DisplayVersion)\""
[[ "$(entry DisplayIcon)" == "REG_SZ    C:\\Program Files\\Ambrel\\Ambrel.exe" ]] \
    || fail "the uninstall entry's icon is \"$(entry DisplayIcon)\""
[ "$(entry InstallLocation)" = "REG_SZ    C:\\Program Files\\Ambrel" ] \
    || fail "the uninstall entry's InstallLocation is \"$(entry InstallLocation)\""
[ "$(entry QuietUninstallString)" = "REG_SZ    \"C:\\Program Files\\Ambrel\\Uninstall.exe\" /S" ] \
    || fail "the uninstall entry's QuietUninstallString is \"$(entry QuietUninstallString)\""
# EstimatedSize is in KiB: what the folder holds, give or take a tenth.
size="$(entry EstimatedSize | sed -n 's/^REG_DWORD *0x//p')"
[ -n "$size" ] || fail "the uninstall entry has no EstimatedSize DWORD: \"$(entry EstimatedSize)\""
actual=$(( $(du -sk --apparent-size "$dir" | cut -f1) ))
size=$((16#$size))
[ "$size" -gt $((actual * 9 / 10)) ] && [ "$size" -lt $((actual * 11 / 10 + 8)) ] \
    || fail "the uninstall entry's EstimatedSize is $size KiB, the folder holds $actual KiB"

(cd "$dir" && exec wine "C:\\Program Files\\Ambrel\\Ambrel.exe") >"$work/run.log" 2>&1 &
program=$!
if ! wine_wait_window "Ambrel By Tobrin" 60 >/dev/null; then
    kill -0 "$program" 2>/dev/null && fail "the installed program shows no main window"
    fail "the installed program ended at start: $(cat "$work/run.log")"
fi
kill -0 "$program" 2>/dev/null || fail "the installed program ended after showing its window"
{ wineserver -k; wait "$program"; } 2>/dev/null || true

# The quiet uninstall command, as Windows' settings run it; then nothing of Ambrel is left.
uninstall() { # what
    wine "$dir/Uninstall.exe" /S
    wineserver -w
    for _ in $(seq 30); do
        [ -e "$dir" ] || break
        sleep 1
        wineserver -w
    done
    drive_files >"$work/after.txt"
    diff -u "$work/before.txt" "$work/after.txt" >"$work/left.diff" \
        || fail "$1: the uninstaller left files behind: $(grep '^[+-][^+-]' "$work/left.diff")"
    [ -z "$(ambrel_keys)" ] || fail "$1: the uninstaller left registry keys behind: $(ambrel_keys)"
}
uninstall "with the default Start-menu folder"
echo "installed, started and uninstalled"

# Once more with a Start-menu folder of the user's own, two deep: the choice the folder page
# keeps in the maker's key, which a silent install takes. The uninstaller takes the shortcut,
# the folder and its parent away as well.
wine reg add 'HKLM\Software\Ambrel developers\Ambrel' /v 'Start Menu Folder' /d 'Sound Tools\Ambrel Player' /f \
    >/dev/null 2>&1 || fail "cannot set the Start-menu folder's key"
wine "$installer" /S >"$work/install.log" 2>&1 || fail "the installer failed: $(cat "$work/install.log")"
wineserver -w
find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/Sound Tools/Ambrel Player/Ambrel.lnk' | grep -q . \
    || fail "no Start-menu shortcut Ambrel in the folder Sound Tools\\Ambrel Player"
uninstall "with the Start-menu folder Sound Tools\\Ambrel Player"
echo "installed and uninstalled with a Start-menu folder of the user's own"
