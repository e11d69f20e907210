#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer) into build-fuzz/ and runs them.
#
#   tools/fuzz.sh          a short run of each (its ctest test, some 20,000 inputs)
#   tools/fuzz.sh --long   each target for NIMBREL_FUZZ_SECONDS seconds (default 600); crashes
#                          land in build-fuzz/fuzz/ as <target>-crash-<hash>, new inputs in
#                          build-fuzz/fuzz/found/<target>/
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${NIMBREL_FUZZ_BUILD_DIR:-$top/build-fuzz}
"$top/tools/deps.sh" --with-fuzz
cc=$(command -v clang-14 || command -v clang)
cxx=$(command -v clang++-14 || command -v clang++)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    CC=$cc CXX=$cxx cmake -S "$top" -B "$build" "${generator[@]}" -DNIMBREL_FUZZ=ON >/dev/null
fi
cmake --build "$build" -j "$(nproc)"

if [[ "${1:-}" != "--long" ]]; then
    (cd "$build" && ctest --output-on-failure -L fuzz)
    exit 0
fi

seconds=${NIMBREL_FUZZ_SECONDS:-600}
status=0
for target in "$build"/fuzz/fuzz_*; do
    [[ -x "$target" && -f "$target" ]] || continue
    name=$(basename "$target")
    mkdir -p "$build/fuzz/found/$name"
    echo "== $name for ${seconds}s" >&2
    (cd "$build/fuzz" && "$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
        -rss_limit_mb=2048 -artifact_prefix="$build/fuzz/$name-" \
        "found/$name" "$top/fuzz/corpus/$name") || status=1
done
exit $status
