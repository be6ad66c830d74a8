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
# runtime's start-up file included; where that file has none, no program built here can
# have it, and that check is left out.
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

startfile="$(${CC:-cc} -print-file-name=Scrt1.o)"
skip=()
if ! readelf -nW "$startfile" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK'; then
    echo "note: $startfile carries no control-flow protection mark: that check is left out"
    skip+=(--nocfprotection)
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
