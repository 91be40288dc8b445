#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan and UBSan) and runs each for a set time.
#   tests/fuzz/run.sh [seconds per target, default 60] [target ...]
# The seed corpora in tests/fuzz/corpus stay as they are: each run grows a working copy in
# the build directory (build-fuzz/corpus/<target>); crashes land in build-fuzz/crashes.
set -euo pipefail
cd "$(dirname "$0")/../.."
secs=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(iff ilbmround resource rc playername level record)
build=${GROXER_FUZZ_BUILD:-build-fuzz}

# the fuzz preset of CMakePresets.json, in the build directory asked for
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null

mkdir -p "$build/crashes"
# the targets write their files many times a second: keep them in memory where one can
base=/tmp; [ -w /dev/shm ] && base=/dev/shm
TMPDIR=$(mktemp -d "$base/groxfuzz.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
# the targets run side by side, one core each; their lines come out in order at the end
run() {
  local t=$1 work="$build/corpus/$1" log="$build/fuzz_$1.log" result=ok
  mkdir -p "$work"
  "$build/tests/fuzz/fuzz_$t" "$work" "tests/fuzz/corpus/$t" -max_total_time="$secs" \
      -timeout=10 -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 \
      -artifact_prefix="$build/crashes/$t-" >"$log" 2>&1 || result=FAULT
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  {
    echo "fuzz_$t: $result, ${runs:-?} executions in ${secs}s, corpus $(ls "$work" | wc -l) files"
    [ $result = ok ] || grep -m5 -E "ERROR|invariant|SUMMARY" "$log" || true
  } >"$build/fuzz_$t.result"
  [ $result = ok ]
}
pids=()
for t in "${targets[@]}"; do
  run "$t" &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
for t in "${targets[@]}"; do cat "$build/fuzz_$t.result"; done
exit $status
