#!/usr/bin/env bash
# Builds the cleaner (nothing else) and starts it; arguments pass through (e.g. "auto").
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/build.sh" "$top/build" --run >&2
exec "$top/build/Nimbrel" "$@"
