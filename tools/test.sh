#!/usr/bin/env bash
# Builds everything and runs every test. No display is needed (offscreen platform).
#
#   tools/test.sh [--quick] [--with-sanitizers] [--with-fuzz] [cmake options...]
#
# --quick            only the quick lane, for the edit-and-test loop: every test but the
#                    hardening harnesses and the package checks (ctest -L quick); ctest -L takes
#                    the other labels too: host, cleaner, windows, setup, translations,
#                    build, hardening, distribution
# --with-sanitizers  also builds into build-asan/ with AddressSanitizer and
#                    UndefinedBehaviorSanitizer and runs the whole suite there
# --with-fuzz        also builds the Qt-free libraries and the fuzz targets with clang into
#                    build-fuzz/ and runs each fuzz target briefly (tools/fuzz.sh --long for more)
# NIMBREL_LONG_HARNESS=1 runs the hardening harnesses in their long mode.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${NIMBREL_BUILD_DIR:-$top/build}
sanitizers=0
fuzz=0
deps_args=()
cmake_args=()
ctest_args=()
for arg in "$@"; do
    case "$arg" in
    --quick) ctest_args+=(-L '^quick$') ;;
    --with-sanitizers)
        sanitizers=1
        deps_args+=("$arg")
        ;;
    --with-fuzz)
        fuzz=1
        deps_args+=("$arg")
        ;;
    *) cmake_args+=("$arg") ;;
    esac
done
export QT_QPA_PLATFORM=offscreen

"$top/tools/deps.sh" "${deps_args[@]}"
# The suite checks that these packages also satisfy an ordinary user's run of the check.
export NIMBREL_DEPS_ARGS="${deps_args[*]}"

"$top/tools/build.sh" "$build" "${cmake_args[@]}"
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 900 "${ctest_args[@]}")

if ((sanitizers)); then
    echo "== The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer" >&2
    asan=${NIMBREL_ASAN_BUILD_DIR:-$top/build-asan}
    "$top/tools/build.sh" "$asan" -DNIMBREL_SANITIZE=ON "${cmake_args[@]}"
    # Leak checking stays off: Qt and fontconfig keep caches for the life of the process.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:strict_string_checks=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    (cd "$asan" && ctest --output-on-failure -j "$(nproc)" --timeout 1800 "${ctest_args[@]}")
fi

if ((fuzz)); then
    echo "== Fuzz targets, a short run each" >&2
    "$top/tools/fuzz.sh"
fi
