#!/usr/bin/env bash
# Installs what is missing, builds Quintrel and starts it on the executable
# given as argument (followed by its command line). Without an argument it
# builds the sample programs of the test suite and starts on one of them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
build="$top/build"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -eq 0 ]; then
  cmake --build "$build" -j"$(nproc)" --target quintrel qsamples_build
  exec "$build/quintrel" "$build/samples/02_procs"
fi
cmake --build "$build" -j"$(nproc)" --target quintrel
exec "$build/quintrel" "$@"
