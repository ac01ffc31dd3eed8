#!/usr/bin/env bash
# Builds and runs the whole test suite:
#   1. the sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer, g++):
#      every unit, integration and corpus-replay test;
#   2. the ThreadSanitizer build: the threaded tests (suites named *Threaded*);
#   3. the public header for the original 32-bit word size;
#   4. each libFuzzer target for a bounded time (clang);
# and first, that clang-format would change no C or C++ file
# (scripts/check-format.sh).
# Any sanitizer report fails the run. KESTRO_JOBS sets the parallel jobs
# (default: every processor).
# -h, --help: shows this text and does nothing else.
set -euo pipefail
case "${1:-}" in
  -h | --help) sed -n '2,/^set -euo pipefail/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
  ?*) echo "usage: $0 [-h | --help]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${KESTRO_JOBS:-$(nproc)}
fuzz_seconds=${KESTRO_FUZZ_SECONDS:-20}

bash scripts/install-deps.sh --tests

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp
export AVAHI_COMPAT_NOWARN=1

echo "== formatting (clang-format)"
bash scripts/check-format.sh

echo "== sanitizer build (address,undefined)"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DKESTRO_SANITIZE=address,undefined >/dev/null
cmake --build build/asan -j "$jobs"
(cd build/asan && ctest -j "$jobs" --output-on-failure)

echo "== thread sanitizer build (threaded tests)"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRO_SANITIZE=thread -DKESTRO_BENCH=OFF >/dev/null
cmake --build build/tsan -j "$jobs"
(cd build/tsan && ctest -j "$jobs" --output-on-failure -R 'Threaded')

echo "== public header at the original 32-bit word size"
for lang in c c++; do
  g++ -m32 -fsyntax-only -Wall -Wextra -Werror -x "$lang" -Isdk/include sdk/include/kestro_sdk.h
done

echo "== fuzz targets (${fuzz_seconds}s each)"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRO_SANITIZE=address,undefined -DKESTRO_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
targets=$(cat build/fuzz/fuzz_targets.txt)
cmake --build build/fuzz -j "$jobs" --target $(for t in $targets; do printf '%s_fuzzer ' "$t"; done)
mkdir -p build/fuzz/runs
pids=()
for t in $targets; do
  work="build/fuzz/runs/$t"
  rm -rf "$work" && mkdir -p "$work/corpus"
  cp -r "fuzz/corpus/$t/." "$work/corpus/"
  (cd "$work" && "$root/build/fuzz/fuzz/${t}_fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=1 corpus >log.txt 2>&1 || { echo "fuzz target $t failed:"; tail -50 log.txt; exit 1; }) &
  pids+=($!)
  # Keep at most half the cores busy with fuzzers.
  while [ "$(jobs -rp | wc -l)" -ge $(( (jobs + 1) / 2 )) ]; do sleep 1; done
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
[ $status -eq 0 ] || exit 1
for t in $targets; do
  printf '  %-24s %s\n' "$t" "$(grep -E '^stat::number_of_executed_units' "build/fuzz/runs/$t/log.txt" | awk '{print $2 " runs"}')"
done
echo "== all tests passed"
