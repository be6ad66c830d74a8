#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a C++ file of the project differs from what its .clang-format makes of it.
# One clang-format version judges (versions format some constructs differently).
#   format_check.sh CLANG_FORMAT SOURCE_DIR
set -euo pipefail
clang_format="$1"
cd "$2"
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' 2>/dev/null || find src tests bench resources \( -name '*.cpp' -o -name '*.h' \) -print0)
[ ${#files[@]} -gt 0 ] || { echo "no C++ files found" >&2; exit 1; }
if ! "$clang_format" --dry-run --Werror "${files[@]}"; then
    echo "Run 'cmake --build <build dir> --target format' to mend these." >&2
    exit 1
fi
echo "${#files[@]} files formatted as .clang-format says"
