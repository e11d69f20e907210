#!/usr/bin/env bash
# Configures and builds into the folder given (default: build/ beside this script's folder).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
shift || true
"$top/tools/deps.sh"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$top" -B "$build" "${generator[@]}" "$@" >/dev/null
elif (($# > 0)); then
    cmake -S "$top" -B "$build" "$@" >/dev/null
fi
cmake --build "$build" -j "$(nproc)"
