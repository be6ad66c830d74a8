#!/usr/bin/env bash
# The include rule between the layers, over every C++ file in src/:
#  - nothing in src/info/ or src/browse/ includes from src/app/;
#  - nothing in the core library includes a widget header, or a header of ours that only the
#    window library has.
# The core library is every file under src/ that is neither the window library's nor the
# program's, so that the other platforms' files are checked on this one too.
#   include_rules.sh SRC_DIR QT_WIDGETS_INCLUDE_DIR --ui FILE... --program FILE...
set -euo pipefail

src="$(cd "$1" && pwd)"
widgets_dir="$2"
shift 2

declare -A window_side=()
while [ $# -gt 0 ]; do
    case "$1" in
    --ui | --program) ;;
    /*) window_side["$(realpath -m "$1")"]=1 ;;
    *) window_side["$(realpath -m "$src/$1")"]=1 ;;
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
    in_core=1
    [ -n "${window_side[$file]:-}" ] && in_core=0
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
            case "$rel" in
            info/* | browse/*)
                [[ "$target" == "$src/app/"* ]] && fail "$rel includes $name, which is in app/"
                ;;
            esac
            if [ "$in_core" = 1 ] && [ -n "${window_side[$target]:-}" ]; then
                fail "$rel is in the core library but includes $name, which is the window library's"
            fi
        elif [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
            name="${BASH_REMATCH[1]}"
            if [ "$in_core" = 1 ] && { [[ "$name" == QtWidgets || "$name" == QtWidgets/* ]] || [ -f "$widgets_dir/$name" ]; }; then
                fail "$rel is in the core library but includes the widget header <$name>"
            fi
        fi
    done <"$file"
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if [ "$failures" -gt 0 ]; then
    echo "$failures include(s) break the layers" >&2
    exit 1
fi
echo "include rules hold"
