#!/usr/bin/env bash
# Builds the cleaner and starts it; arguments pass through (e.g. "auto").
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/build.sh" "$top/build" >&2
exec "$top/build/Nimbrel" "$@"
