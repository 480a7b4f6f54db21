#!/usr/bin/env bash
# Installs what is missing, builds Quintrel and starts it, on the executable
# given as argument if any.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
build="$top/build"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target quintrel
exec "$build/quintrel" "$@"
