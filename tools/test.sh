#!/usr/bin/env bash
# Builds everything and runs every test. No display is needed (offscreen platform).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${NIMBREL_BUILD_DIR:-$top/build}
"$top/tools/build.sh" "$build" "$@"
cd "$build"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j "$(nproc)" --timeout 900
