#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The layers, as the folders of src/ draw them:
#  - core/ and platform/ are the core library, ui/ the window library, main.cpp the program,
#    and the CMake lists agree: every file of ui/ is the window library's, no other is;
#  - decoder/ and each platform's helperchannel.cpp are the decoder helper: no Qt, nothing of
#    the program's; of decoder/ the program includes the protocol alone;
#  - nothing in the core library includes a widget header or anything from ui/;
#  - nothing in core/ includes from platform/: core declares the seams, each platform folder
#    implements them, and what the program hands core comes in through those seams;
#  - nothing in ui/toolkit/ includes from the rest of ui/, and nothing in ui/lists/ or
#    ui/info/ includes from ui/app/.
#   include_rules.sh SRC_DIR QT_WIDGETS_INCLUDE_DIR --ui FILE... --program FILE...
set -euo pipefail

src="$(cd "$1" && pwd)"
widgets_dir="$2"
shift 2

declare -A listed_ui=()
side=""
while [ $# -gt 0 ]; do
    case "$1" in
    --ui | --program) side="$1" ;;
    *)
        file="$1"
        [[ "$file" == /* ]] || file="$src/$file"
        file="$(realpath -m "$file")"
        [ "$side" = --ui ] && [[ "$file" == "$src/"* ]] && listed_ui["$file"]=1
        ;;
    esac
    shift
done

failures=0
fail() {
    echo "$1" >&2
    failures=$((failures + 1))
}

while IFS= read -r -d '' file; do
    rel="${file#"$src"/}"
    case "$rel" in
    decoder/* | platform/*/helperchannel.cpp) layer=decoder ;;
    core/* | platform/*) layer=core ;;
    ui/*) layer=ui ;;
    main.cpp) layer=program ;;
    *)
        fail "$rel is in no layer's folder"
        continue
        ;;
    esac
    if [ "$layer" = ui ] && [ -z "${listed_ui[$file]:-}" ]; then
        fail "$rel is in ui/ but not in the window library"
    elif [ "$layer" != ui ] && [ -n "${listed_ui[$file]:-}" ]; then
        fail "$rel is in the window library but not in ui/"
    fi
    while IFS= read -r line; do
        if [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
            name="${BASH_REMATCH[1]}"
            target=""
            if [ -f "$(dirname "$file")/$name" ]; then
                target="$(realpath -m "$(dirname "$file")/$name")"
            elif [ -f "$src/$name" ]; then
                target="$(realpath -m "$src/$name")"
            fi
            [ -z "$target" ] && continue
            trel="${target#"$src"/}"
            if [ "$layer" = core ] && [[ "$trel" == ui/* ]]; then
                fail "$rel is in the core library but includes $name, which is the window library's"
            fi
            if [[ "$rel" == core/* && "$trel" == platform/* ]]; then
                fail "$rel is in core/ but includes $name, which is a platform's"
            fi
            if [ "$layer" = decoder ] && [[ "$trel" != decoder/* ]]; then
                fail "$rel is in the decoder helper but includes $name, which is the program's"
            fi
            if [ "$layer" != decoder ] && [[ "$trel" == decoder/* && "$trel" != decoder/protocol.h ]]; then
                fail "$rel is the program's but includes $name, which is the decoder helper's"
            fi
            case "$rel" in
            ui/toolkit/*)
                [[ "$trel" == ui/* && "$trel" != ui/toolkit/* ]] && fail "$rel is in the toolkit but includes $name"
                ;;
            ui/lists/* | ui/info/*)
                [[ "$trel" == ui/app/* ]] && fail "$rel includes $name, which is in ui/app/"
                ;;
            esac
        elif [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
            name="${BASH_REMATCH[1]}"
            if [ "$layer" = core ] && { [[ "$name" == QtWidgets || "$name" == QtWidgets/* ]] || [ -f "$widgets_dir/$name" ]; }; then
                fail "$rel is in the core library but includes the widget header <$name>"
            fi
            if [ "$layer" = decoder ] && [[ "$name" == Q* ]]; then
                fail "$rel is in the decoder helper but includes the Qt header <$name>"
            fi
        fi
    done <"$file"
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if [ "$failures" -gt 0 ]; then
    echo "$failures place(s) break the layers" >&2
    exit 1
fi
echo "include rules hold"
