#!/usr/bin/env bash
# Installs what is missing, builds from scratch and runs every test headless:
# the whole suite under Xvfb, the whole suite again in a ThreadSanitizer
# build, then the fuzzer over the record reader for a bounded time.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
jobs=$(nproc)
xvfb=(xvfb-run -a -s "-screen 0 1600x1200x24")

build="$top/build-test"
rm -rf "$build"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs"
(cd "$build" && "${xvfb[@]}" ctest --output-on-failure -j"$jobs")

tsan="$top/build-tsan-test"
rm -rf "$tsan"
cmake -S "$top" -B "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUINTREL_TSAN=ON >/dev/null
cmake --build "$tsan" -j"$jobs"
(cd "$tsan" && TSAN_OPTIONS="suppressions=$top/tests/tsan.supp" \
   "${xvfb[@]}" ctest --output-on-failure -j"$jobs")

"$top/tests/fuzz/run.sh" 60
