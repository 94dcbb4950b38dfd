#!/usr/bin/env bash
# Fails when the project's .clang-format would change a C++ file of the tree, and when it finds
# no file to check (a check that read nothing would pass).
set -euo pipefail
cd "$(dirname "$0")/.."
# The tree's own sources, found without git (a fresh machine may have none): every folder but
# the build's, the demo's and the version control's.
mapfile -t files < <(find . \( -path ./build -o -path './build-*' -o -path ./demo -o -path ./.git \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
if ((${#files[@]} == 0)); then
    echo "No C++ file found to check the format of" >&2
    exit 1
fi
if ! clang-format --dry-run --Werror "${files[@]}" 2> /tmp/zv-format.$$; then
    grep -E '^[^ ].*: (error|warning):' /tmp/zv-format.$$ | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
    rm -f /tmp/zv-format.$$
    echo "Run: clang-format -i on the files named above"
    exit 1
fi
rm -f /tmp/zv-format.$$
echo "Format checked: ${#files[@]} files"
