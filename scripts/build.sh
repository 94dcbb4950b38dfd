#!/usr/bin/env bash
# Configures and builds the project into build/ (targets as arguments; all by default).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# The cache serves rebuilds in this folder. A clone in another folder builds again: the
# precompiled headers and the compile definitions hold absolute paths, which the base folder
# does not make relative. Precompiled headers need the sloppiness.
export CCACHE_BASEDIR="$PWD"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
if (($#)); then
    cmake --build build --target "$@"
else
    cmake --build build
fi
