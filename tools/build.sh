#!/usr/bin/env bash
# Configures and builds into a build folder.
#
#   tools/build.sh [BUILD_DIR] [--run] [cmake options...]
#
# BUILD_DIR defaults to build/ at the top of the source tree. With --run only the cleaner and
# the files it needs at run time are built, and only the packages for that are required (a new
# folder is then configured without the tests). cmake options given reconfigure the folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
if (($# > 0)) && [[ "$1" != -* ]]; then
    build=$1
    shift
fi
run_only=0
cmake_args=()
for arg in "$@"; do
    case "$arg" in
    --run) run_only=1 ;;
    *) cmake_args+=("$arg") ;;
    esac
done

targets=()
if ((run_only)); then
    "$top/tools/deps.sh" --run
    [[ -f "$build/CMakeCache.txt" ]] || cmake_args+=(-DBUILD_TESTING=OFF)
    targets=(--target Nimbrel)
else
    "$top/tools/deps.sh"
    # A folder first configured for running only gets its tests now.
    if grep -q '^BUILD_TESTING:BOOL=OFF$' "$build/CMakeCache.txt" 2>/dev/null; then
        cmake_args+=(-DBUILD_TESTING=ON)
    fi
fi

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$top" -B "$build" "${generator[@]}" "${cmake_args[@]}" >/dev/null
elif ((${#cmake_args[@]} > 0)); then
    cmake -S "$top" -B "$build" "${cmake_args[@]}" >/dev/null
fi
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
