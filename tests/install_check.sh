#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a temporary prefix and checks what a desktop expects to find there:
# the layout, a valid desktop entry and AppStream metainfo, the icon at the icon theme's
# sizes, a manual page, and a program that starts and ignores any argument given to it.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/ambrel libexec/ambrel/ambrel-decoder \
         share/applications/org.example.Ambrel.desktop \
         share/metainfo/org.example.Ambrel.metainfo.xml \
         share/man/man1/ambrel.1 \
         share/icons/hicolor/scalable/apps/org.example.Ambrel.svg; do
    [ -f "$prefix/$f" ] || fail "missing $f"
done
[ -x "$prefix/bin/ambrel" ] || fail "bin/ambrel is not executable"
[ -x "$prefix/libexec/ambrel/ambrel-decoder" ] || fail "libexec/ambrel/ambrel-decoder is not executable"
# The program decodes nothing itself: libsndfile is the helper's alone.
readelf -dW "$prefix/bin/ambrel" | grep -q 'NEEDED.*libsndfile' && fail "bin/ambrel links libsndfile"
nm -D --undefined-only "$prefix/bin/ambrel" | grep -qw 'sf_open\|sf_open_virtual\|sf_readf_float' &&
    fail "bin/ambrel calls libsndfile"
readelf -dW "$prefix/libexec/ambrel/ambrel-decoder" | grep -q 'NEEDED.*libsndfile' || fail "the helper has no libsndfile"
readelf -dW "$prefix/libexec/ambrel/ambrel-decoder" | grep -q 'NEEDED.*libQt' && fail "the helper links Qt"

# The icon at every size the icon theme has a folder for, and nothing else in the theme.
sizes="16 22 24 32 48 64 128 256"
for size in $sizes; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/org.example.Ambrel.png"
    [ -f "$png" ] || fail "missing the $size px icon"
    file "$png" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" || fail "$size px icon: $(file -b "$png")"
done
icons="$(cd "$prefix/share/icons/hicolor" && find . -type f | sort | tr '\n' ' ')"
expected="$(for size in $sizes scalable; do
    [ "$size" = scalable ] && echo ./scalable/apps/org.example.Ambrel.svg || echo "./${size}x${size}/apps/org.example.Ambrel.png"
done | sort | tr '\n' ' ')"
[ "$icons" = "$expected" ] || fail "icon theme holds $icons"
svg="$prefix/share/icons/hicolor/scalable/apps/org.example.Ambrel.svg"
file "$svg" | grep -q "SVG Scalable Vector Graphics image" || fail "scalable icon: $(file -b "$svg")"
grep -q 'viewBox="0 0 256 256"' "$svg" || fail "scalable icon has no square view box"

# The manual page reads without a warning and names the program and what it installs.
man="$prefix/share/man/man1/ambrel.1"
warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "man --warnings: $warnings"
page="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$man" 2>/dev/null)"
grep -q "^NAME" <<<"$page" && grep -q "ambrel - " <<<"$page" || fail "manual page: NAME"
for f in bin/ambrel share/applications/org.example.Ambrel.desktop share/metainfo/org.example.Ambrel.metainfo.xml; do
    grep -qF "/usr/$f" <<<"$page" || fail "manual page does not name /usr/$f"
done

desktop="$prefix/share/applications/org.example.Ambrel.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx "Name=Ambrel" "$desktop" || fail "Name"
grep -qx "Comment=Wav file player" "$desktop" || fail "Comment"
grep -qx "Categories=AudioVideo;Audio;Player;" "$desktop" || fail "Categories"
grep -qx "Exec=ambrel" "$desktop" || fail "Exec takes no file argument"

metainfo="$prefix/share/metainfo/org.example.Ambrel.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -q '<release version="1.0.0.2" date="' "$metainfo" || fail "release 1.0.0.2 with its date"
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "project licence"
grep -q '<icon type="stock">org.example.Ambrel</icon>' "$metainfo" || fail "metainfo icon"
grep -qx "Icon=org.example.Ambrel" "$desktop" || fail "desktop entry icon"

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
