#!/usr/bin/env bash
# Fails when the project's .clang-format would change a C++ file of the tree.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${files[@]}" 2> /tmp/zv-format.$$; then
    grep -E '^[^ ].*: (error|warning):' /tmp/zv-format.$$ | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
    rm -f /tmp/zv-format.$$
    echo "Run: clang-format -i \$(git ls-files '*.cpp' '*.h')"
    exit 1
fi
rm -f /tmp/zv-format.$$
