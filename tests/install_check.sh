#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a temporary prefix and checks what a desktop expects to find there:
# the layout, a valid desktop entry and AppStream metainfo, icons of the right sizes, and a
# program that starts and ignores any argument given to it.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/ambrel \
         share/applications/org.example.Ambrel.desktop \
         share/metainfo/org.example.Ambrel.metainfo.xml \
         share/icons/hicolor/16x16/apps/org.example.Ambrel.png \
         share/icons/hicolor/32x32/apps/org.example.Ambrel.png; do
    [ -f "$prefix/$f" ] || fail "missing $f"
done
[ -x "$prefix/bin/ambrel" ] || fail "bin/ambrel is not executable"
file "$prefix/share/icons/hicolor/16x16/apps/org.example.Ambrel.png" | grep -q "16 x 16" || fail "16 px icon"
file "$prefix/share/icons/hicolor/32x32/apps/org.example.Ambrel.png" | grep -q "32 x 32" || fail "32 px icon"

desktop="$prefix/share/applications/org.example.Ambrel.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx "Name=Ambrel" "$desktop" || fail "Name"
grep -qx "Comment=Wav file player" "$desktop" || fail "Comment"
grep -qx "Categories=AudioVideo;Audio;Player;" "$desktop" || fail "Categories"
grep -qx "Exec=ambrel" "$desktop" || fail "Exec takes no file argument"

metainfo="$prefix/share/metainfo/org.example.Ambrel.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -q '<release version="1.0.0.2"' "$metainfo" || fail "release 1.0.0.2"

# The program reads no command line: arguments the toolkit would act on change nothing, so
# it starts and keeps running until it is stopped.
for args in "-platform no-such-platform" "--help" "/some/file.wav"; do
    set +e
    # shellcheck disable=SC2086
    QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy timeout 3 "$prefix/bin/ambrel" $args >/dev/null 2>&1
    rc=$?
    set -e
    [ "$rc" -eq 124 ] || fail "ambrel $args ended by itself with $rc"
done
echo "install layout, desktop entry, metainfo and start: all good"
