#!/usr/bin/env bash
# Installs what is missing, builds from scratch and runs every test headless:
# the whole suite under Xvfb, then the fuzzer over the record reader for a
# bounded time.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
jobs=$(nproc)

build="$top/build-test"
rm -rf "$build"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs"
(cd "$build" && xvfb-run -a -s "-screen 0 1600x1200x24" ctest --output-on-failure -j"$jobs")

"$top/tests/fuzz/run.sh" 60
