#!/usr/bin/env bash
# Installs what is missing, builds Quintrel and starts it, on the executable
# given as argument (followed by its command line) or with nothing loaded.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
build="$top/build"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target quintrel
# The debugger looks for a bare name beside itself: a path from here is
# made absolute first.
if [ $# -gt 0 ] && [ -e "$1" ]; then
  set -- "$(realpath "$1")" "${@:2}"
fi
exec "$build/quintrel" "$@"
