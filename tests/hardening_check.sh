#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that a program is hardened, with hardening-check on the program and with the
# commands it was compiled by:
#   tests/hardening_check.sh PROGRAM COMPILE-COMMANDS
# COMPILE-COMMANDS is text with one compile command a line (compile_commands.json, or the
# log of a verbose build); every C++ compile there must ask for checked libc calls, and
# optimise. hardening-check sees those checks only in calls whose bounds the compiler could
# not prove, so a program without such calls shows "only unprotected functions": no fault
# once the compile commands show the checks were asked for. The control-flow protection
# mark goes on a program only when every piece it is linked from carries it, the C
# runtime's start-up file included.
set -euo pipefail
program="$1"
commands="$2"
fail() { echo "FAIL: $*"; exit 1; }

compiles=0
while IFS= read -r line; do
    compiles=$((compiles + 1))
    fortify="$(grep -oE -- '-[DU]_FORTIFY_SOURCE(=[0-9])?' <<<"$line" | tail -n 1 || true)"
    optimise="$(grep -oE -- ' -O[0-9s]?( |$)' <<<"$line" | tail -n 1 | tr -d ' ' || true)"
    case "$fortify" in -D_FORTIFY_SOURCE=[23]) ;; *) fail "compiled without checked libc calls: $line" ;; esac
    case "$optimise" in -O | -O[1-3s]) ;; *) fail "compiled without optimisation: $line" ;; esac
done < <(grep -E -- ' -o [^ ]+\.o -c [^ ]+\.cpp' "$commands")
[ "$compiles" -gt 0 ] || fail "no compile command in $commands"

# Control-flow protection is marked differently on each architecture, and hardening-check
# looks for the marks of x86 (IBT, SHSTK) and of Arm (BTI, PAC) alike: the other
# architecture's check is left out, and so is this one's where the start-up file has no mark.
startfile="$(${CC:-cc} -print-file-name=Scrt1.o)"
case "$(uname -m)" in
    x86_64 | i?86) own=--nocfprotection mark='x86 feature: IBT, SHSTK' foreign=(--nobranchprotection) ;;
    aarch64) own=--nobranchprotection mark='AArch64 feature: BTI, PAC' foreign=(--nocfprotection) ;;
    *) own='' mark='' foreign=(--nocfprotection --nobranchprotection) ;;
esac
skip=()
usage="$(hardening-check --help 2>&1 || true)"
for option in "${foreign[@]}"; do
    # An older hardening-check has no branch protection check, nor its option.
    if grep -q -- "$option" <<<"$usage"; then
        skip+=("$option")
    fi
done
if [ -n "$own" ] && ! readelf -nW "$startfile" 2>/dev/null | grep -qF "$mark"; then
    echo "note: $startfile has no '$mark' mark, so no program linked here can: that check is left out"
    skip+=("$own")
fi

set +e
report="$(hardening-check "${skip[@]}" "$program")"
rc=$?
set -e
echo "$report"
if [ "$rc" -ne 0 ]; then
    # The one failure the compile commands answer for.
    failed="$(grep -E ': no' <<<"$report" | grep -v '(ignored)$' | grep -v '^ Fortify Source functions: no, only unprotected functions found!$' || true)"
    [ -z "$failed" ] || fail "not hardened: $failed"
    echo "note: no libc call in $program needs a check at run time; all $compiles compiles asked for them"
fi
echo "hardened: $program"
