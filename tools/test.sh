#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. The X tests start their
# own private Xvfb servers, so no display is needed.
#   tools/test.sh          the suite, then play.sh on a fresh copy, the soak, the suite again
#                          under ASan and UBSan, the frame loop under ThreadSanitizer, the
#                          Debian package and its validators, and a short fuzz of each input
#   tools/test.sh --quick  the suite only
# GROXER_FUZZ_SECONDS sets the fuzz time per target (default 20; 0 skips the fuzzing).
# Each phase starts with a header and ends with its time; a table of all phases closes the run.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
passed=0
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
table=()
started=$SECONDS

summary() {
  echo
  echo "=== summary ($((SECONDS - started)) s)"
  printf '%-52s %-8s %s\n' phase result time
  local row
  for row in "${table[@]}"; do
    IFS='|' read -r name result secs <<<"$row"
    printf '%-52s %-8s %s\n' "$name" "$result" "$secs"
  done
}

# phase NAME COMMAND...: runs the command under a header; a failure ends the run
# after the summary. The command may set $detail to say more in the table (counts, executions).
detail=
rows=
phase() {
  local name=$1
  shift
  detail=
  echo
  echo "=== $name"
  local t0=$SECONDS
  "$@"
  local rc=$?
  local secs="$((SECONDS - t0)) s"
  local result=ok
  [ $rc -eq 0 ] || result=FAILED
  echo "=== $name: $result ($secs)"
  table+=("$name|$result|$secs${detail:+, $detail}")
  # rows of their own below the phase's, "name|result|" each (the fuzz targets)
  local row
  while IFS= read -r row; do [ -z "$row" ] || table+=("$row"); done <<<"$rows"
  rows=
  if [ $rc -ne 0 ]; then
    summary
    echo "tests: $passed passed, 1 failed"
    exit 1
  fi
}

# Configures and builds quietly: a progress count, and only the warnings and errors in full.
build() {
  local dir=$1
  shift
  if ! cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$logs/configure" 2>&1; then
    cat "$logs/configure"
    return 1
  fi
  cmake --build "$dir" -j"$jobs" ${target:+--target $target} 2>&1 | awk '
    /^\[ *[0-9]+%\]/ { p = substr($0, 2, index($0, "%") - 2) + 0
                       if (p >= next10) { printf "%d%% ", p; fflush(); while (next10 <= p) next10 += 10 }
                       next }
    /warning:|error:|Error [0-9]|undefined reference|Stop\./ { print ""; print; ctx = 4; shown++; next }
    ctx > 0 { print; ctx--; next }
    END { print ""; if (shown) printf "%d warning or error lines\n", shown }
  '
}

# Runs one build's suite: one line per failure and the totals, every failing case's output in full.
suite() {
  local log="$logs/suite"
  (cd "$1" && ctest --output-on-failure -j"$jobs") >"$log" 2>&1
  local rc=$?
  grep -vE '^ *Start +[0-9]+:|^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed ' "$log" | sed '/^$/N;/^\n$/D'
  local n
  n=$(sed -n 's/.* tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
  if [ $rc -eq 0 ] && [ -n "$n" ]; then
    passed=$((passed + n))
    detail="$n tests"
    return 0
  fi
  return 1
}

soak() {
  local log="$logs/soak"
  "$@" >"$log" 2>&1
  local rc=$?
  tail -1 "$log"
  [ $rc -eq 0 ] || cat "$log"
  detail=$(tail -1 "$log" | sed -n 's/^\([0-9]* levels, [0-9]* ticks\).*/\1/p')
  return $rc
}

tsan() {
  # without address randomisation: ThreadSanitizer's shadow memory cannot cope with wide ASLR
  local norand=()
  setarch "$(uname -m)" -R true 2>/dev/null && norand=(setarch "$(uname -m)" -R)
  TSAN_OPTIONS=halt_on_error=1 "${norand[@]}" build-tsan/tests/harden_frameloop_test >"$logs/tsan" 2>&1
  local rc=$?
  tail -1 "$logs/tsan"
  [ $rc -eq 0 ] || cat "$logs/tsan"
  return $rc
}

fuzz() {
  tests/fuzz/run.sh "$1" >"$logs/fuzz" 2>&1
  local rc=$?
  cat "$logs/fuzz"
  detail="$(grep -c '^fuzz_.*: ok' "$logs/fuzz") of $(grep -c '^fuzz_' "$logs/fuzz") targets ok"
  rows=$(sed -n 's/^\(fuzz_[a-z]*\): \([A-Z]*\|ok\), \(.*\)$/  \1|\2|\3/p' "$logs/fuzz")
  return $rc
}

# tools/play.sh on a copy of this tree as a fresh clone has it: the game starts (--version
# needs no display) and its build directory holds no test program
playcheck() {
  local copy="$logs/clone"
  mkdir -p "$copy"
  git ls-files -co --exclude-standard | tar -cf - -T - | tar -xf - -C "$copy" || return 1
  (cd "$copy" && DISPLAY=${DISPLAY:-:0} tools/play.sh --version) >"$logs/play" 2>&1
  local rc=$?
  tail -1 "$logs/play"
  [ $rc -eq 0 ] && grep -q '^X Groxer ' "$logs/play" || { cat "$logs/play"; return 1; }
  local tests
  tests=$(find "$copy/build-play" -type f -name '*_test' | wc -l)
  detail="$tests test programs built"
  rm -rf "$copy"
  [ "$tests" -eq 0 ]
}

phase "packages" tools/deps.sh
target= phase "build" build build -DBUILD_TESTING=ON
phase "suite" suite build
if [ "${1:-}" = --quick ]; then
  summary
  echo "tests: $passed passed, 0 failed"
  exit 0
fi

phase "tools/play.sh from a fresh clone" playcheck
phase "soak: a million ticks on every level" soak build/tools/soak/groxsoak --ticks 1000000
target= phase "build with ASan and UBSan" build build-asan -DBUILD_TESTING=ON -DSANITIZE=address,undefined
export ASAN_OPTIONS=detect_leaks=1
phase "suite under ASan and UBSan" suite build-asan
phase "soak under ASan and UBSan" soak build-asan/tools/soak/groxsoak --ticks 1000000
unset ASAN_OPTIONS
target=harden_frameloop_test phase "build with TSan" build build-tsan -DBUILD_TESTING=ON -DSANITIZE=thread
phase "frame loop under TSan" tsan

target= phase "build for the Debian package" build build-deb -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF
phase "Debian package: layout, programs and validators" tools/checkpackage.sh build-deb

secs=${GROXER_FUZZ_SECONDS:-20}
if [ "$secs" -gt 0 ]; then
  phase "fuzzing each input for ${secs} s" fuzz "$secs"
fi
summary
echo "tests: $passed passed, 0 failed"
