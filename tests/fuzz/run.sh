#!/usr/bin/env bash
# Builds the libFuzzer target over the record reader with clang++ and runs it
# for a bounded time on a seed corpus (the real compiler's samples and
# hand-made files). Fails on any crash, leak or sanitizer report.
#   tests/fuzz/run.sh [seconds]   (default 60)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
secs=${1:-60}
# A work folder made here is removed after a passing run; a failing run
# leaves it with the crashing input (crash-*, leak-*, timeout-*).
work=${QFUZZ_WORK:-}
own=0
if [ -z "$work" ]; then work=$(mktemp -d /tmp/quintrel-fuzz.XXXXXX); own=1; fi
mkdir -p "$work/corpus" "$work/seeds"

cxx=${CLANGXX:-}
if [ -z "$cxx" ]; then
  for c in clang++-14 clang++; do
    if command -v "$c" >/dev/null; then cxx=$c; break; fi
  done
fi
[ -n "$cxx" ] || { echo "run.sh: clang++ not found" >&2; exit 1; }

flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -I"$root" -I"$root/tests/support")
srcs=("$root"/debuginfo/reader.cpp "$root"/debuginfo/symparse.cpp "$root"/debuginfo/demangle.cpp
      "$root"/debuginfo/tables.cpp "$root"/debuginfo/diag.cpp "$root"/control/closing.cpp)

"$cxx" "${flags[@]}" "$here/fuzz_elf.cpp" "$here/stubs.cpp" "${srcs[@]}" -o "$work/fuzz_elf"
"$cxx" -std=c++20 -O1 -I"$root/tests/support" "$here/seedgen.cpp" "$root/tests/support/elfwriter.cpp" \
  -o "$work/seedgen"
"$work/seedgen" "$work/seeds"

# The samples, assembled and linked only as far as the reader needs.
samples="$root/tests/programs/fbc"
[ -d "$samples" ] || samples="$root/../shared/fbc-samples"
if [ -d "$samples" ]; then
  for asm in "$samples"/*.asm; do
    b=$(basename "$asm" .asm)
    [ "$b" = 07_mod2 ] && continue
    objs=("$work/$b.o")
    cc -c -x assembler -o "$work/$b.o" "$asm"
    if [ "$b" = 07_include ]; then
      cc -c -x assembler -o "$work/07_mod2.o" "$samples/07_mod2.asm"
      objs+=("$work/07_mod2.o")
    fi
    cc -no-pie -nostartfiles -Wl,--entry=main -Wl,--unresolved-symbols=ignore-all \
      -o "$work/seeds/$b" "${objs[@]}"
  done
fi

echo "fuzzing the record reader for ${secs}s (work folder $work)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$work/fuzz_elf" -max_total_time="$secs" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$work/seeds"
echo "fuzzing passed"
if [ "$own" = 1 ]; then rm -rf "$work"; fi
