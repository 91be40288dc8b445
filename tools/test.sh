#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. The X tests start their
# own private Xvfb servers, so no display is needed.
#   tools/test.sh          the suite, then the soak, the suite again under ASan and UBSan,
#                          the frame loop under ThreadSanitizer, and a short fuzz of each input
#   tools/test.sh --quick  the suite only
# GROXER_FUZZ_SECONDS sets the fuzz time per target (default 20; 0 skips the fuzzing).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
passed=0
# runs one build's suite and counts its tests for the closing line
suite() {
  local log
  log=$(mktemp)
  (cd "$1" && ctest --output-on-failure -j"$jobs") | tee "$log"
  passed=$((passed + $(sed -n 's/.* tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)))
  rm -f "$log"
}
tools/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build build -j"$jobs"
suite build
if [ "${1:-}" = --quick ]; then
  echo "tests: $passed passed, 0 failed"
  exit 0
fi

echo "== soak: a million ticks of random input on every default level"
build/tools/soak/groxsoak --ticks 1000000

echo "== the whole suite under AddressSanitizer and UBSan"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
  -DSANITIZE=address,undefined >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 suite build-asan
ASAN_OPTIONS=detect_leaks=1 build-asan/tools/soak/groxsoak --ticks 1000000

echo "== the frame loop and its timer thread under ThreadSanitizer"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
  -DSANITIZE=thread >/dev/null
cmake --build build-tsan -j"$jobs"
# without address randomisation: ThreadSanitizer's shadow memory cannot cope with wide ASLR
norand=(); setarch "$(uname -m)" -R true 2>/dev/null && norand=(setarch "$(uname -m)" -R)
TSAN_OPTIONS=halt_on_error=1 "${norand[@]}" build-tsan/tests/harden_frameloop_test

secs=${GROXER_FUZZ_SECONDS:-20}
if [ "$secs" -gt 0 ]; then
  echo "== fuzzing each input for ${secs}s"
  tests/fuzz/run.sh "$secs"
fi
echo "tests: $passed passed, 0 failed"
