#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. The X tests start their
# own private Xvfb servers, so no display is needed.
#   tools/test.sh          the suite, then its headless cases with no X server to be had,
#                          play.sh on a fresh copy, the soak, a clang build installed at its
#                          own prefix and its suite with the game installed there, the suite
#                          again under ASan and UBSan, the frame loop under ThreadSanitizer, the
#                          Debian package and its validators, and a short fuzz of each input
#   tools/test.sh --quick  the suite only
# GROXER_FUZZ_SECONDS sets the fuzz time per target (default 20; 0 skips the fuzzing).
# Each phase starts with a header and ends with its time; a table of all phases closes the run.
# The kinds of build are the configure, build and test presets of CMakePresets.json.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
passed=0
failed=0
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
    # a suite that failed has counted its failures; any other phase counts as one
    [ "$failed" -gt 0 ] || failed=1
    echo "tests: $passed passed, $failed failed"
    exit 1
  fi
}

# Configures and builds one preset quietly: a progress count, and only the warnings and errors
# in full.
build() {
  if ! cmake --preset "$1" >"$logs/configure" 2>&1; then
    cat "$logs/configure"
    return 1
  fi
  cmake --build --preset "$1" -j"$jobs" 2>&1 | awk '
    /^\[ *[0-9]+%\]/ { p = substr($0, 2, index($0, "%") - 2) + 0
                       if (p >= next10) { printf "%d%% ", p; fflush(); while (next10 <= p) next10 += 10 }
                       next }
    /warning:|error:|Error [0-9]|undefined reference|Stop\./ { print ""; print; ctx = 4; shown++; next }
    ctx > 0 { print; ctx--; next }
    END { print ""; if (shown) printf "%d warning or error lines\n", shown }
  '
}

# junit FILE ATTRIBUTE: a count of CTest's JUnit report (tests, failures, skipped, disabled)
junit() {
  tr '\n\t' '  ' <"$1" | grep -o '<testsuite [^>]*>' | head -1 | sed -n "s/.* $2=\"\([0-9]*\)\".*/\1/p"
}

# Runs one test preset: one line per failure and the totals, every failing case's output in
# full. The counts are CTest's own, from its JUnit report; a run that ran nothing fails.
suite() {
  local log="$logs/suite" report="$logs/junit.xml"
  rm -f "$report"
  ctest --preset "$1" -j"$jobs" --output-junit "$report" >"$log" 2>&1
  local rc=$?
  grep -vE '^ *Start +[0-9]+:|^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed ' "$log" | sed '/^$/N;/^\n$/D'
  [ -s "$report" ] || return 1
  local n bad skip
  n=$(junit "$report" tests)
  bad=$(junit "$report" failures)
  skip=$(($(junit "$report" skipped) + $(junit "$report" disabled)))
  passed=$((passed + n - bad - skip))
  failed=$((failed + bad))
  detail="$n tests"
  [ "$bad" -eq 0 ] || detail+=", $bad failed"
  [ "$skip" -eq 0 ] || detail+=", $skip skipped"
  [ $rc -eq 0 ] && [ "$bad" -eq 0 ] && [ "$n" -gt 0 ]
}

# The headless cases with no X server to be had: DISPLAY unset (the preset) and a PATH of
# links to every program on this one but the X servers, so a case that starts one fails.
headless() {
  local bin="$logs/nox" dir f
  mkdir -p "$bin"
  local IFS=:
  for dir in $PATH; do
    for f in "$dir"/*; do
      case ${f##*/} in Xvfb | Xorg | X | Xephyr | Xnest | Xwayland | xvfb-run) continue ;; esac
      [ -x "$f" ] && [ ! -e "$bin/${f##*/}" ] && ln -s "$f" "$bin/${f##*/}"
    done
  done
  unset IFS
  PATH=$bin suite headless
}

# Installs the clang build at the prefix it was configured for, fresh, and checks that the
# installed groxtool takes the installed library by itself: a copy of the levels lists
# level 1 under the name the installed name file gives it.
installcheck() {
  local prefix=$PWD/build-clang-prefix
  rm -rf "$prefix"
  cmake --install build-clang >"$logs/install" 2>&1 || { cat "$logs/install"; return 1; }
  local copy="$logs/installed"
  mkdir -p "$copy"
  cp "$prefix/share/games/groxer/levels.gxl" "$copy/"
  local name
  name=$(awk -F'\t' '$1 == "1" { print $3; exit }' "$prefix/share/games/groxer/levels.names")
  env -u GROXER_LIB HOME="$copy" "$prefix/games/groxtool" list --levels "$copy/levels.gxl" >"$logs/list" 2>&1
  grep '^0001 ' "$logs/list" | grep -qF "  $name" || { cat "$logs/list"; echo "the installed groxtool did not name level 1 '$name'"; return 1; }
  detail="$(grep -c . "$logs/install") files at $prefix"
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
phase "build" build plain
phase "suite" suite plain
if [ "${1:-}" = --quick ]; then
  summary
  echo "tests: $passed passed, $failed failed"
  exit 0
fi

phase "headless cases with no X server" headless
phase "tools/play.sh from a fresh clone" playcheck
phase "soak: a million ticks on every level" soak build/tools/soak/groxsoak --ticks 1000000
phase "build with clang" build clang
phase "clang build installed at its configured prefix" installcheck
phase "suite of the clang build, with it installed" suite clang
phase "build with ASan and UBSan" build asan
export ASAN_OPTIONS=detect_leaks=1
phase "suite under ASan and UBSan" suite asan
phase "soak under ASan and UBSan" soak build-asan/tools/soak/groxsoak --ticks 1000000
unset ASAN_OPTIONS
phase "build with TSan" build tsan
phase "frame loop under TSan" tsan

phase "build for the Debian package" build deb
phase "Debian package: layout, programs and validators" tools/checkpackage.sh build-deb

secs=${GROXER_FUZZ_SECONDS:-20}
if [ "$secs" -gt 0 ]; then
  phase "fuzzing each input for ${secs} s" fuzz "$secs"
fi
summary
echo "tests: $passed passed, $failed failed"
