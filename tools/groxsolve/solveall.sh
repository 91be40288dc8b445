#!/usr/bin/env bash
# Finds a movie for every level text given (default: all of data/levels) that has none yet,
# several at a time. Usage: solveall.sh BUILD_DIR [LEVEL.txt...]  (FORCE=1 solves them all again)
set -u
build=$1; shift
here=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -gt 0 ] || set -- "$here"/data/levels/*.txt
for t in "$@"; do
  m=${t%.txt}.movie
  if [ -z "${FORCE:-}" ] && [ -f "$m" ]; then continue; fi
  echo "$t"
done | xargs -P "$(nproc)" -I{} sh -c 't={}; "$0"/tools/groxsolve/groxsolve "$t" "${t%.txt}.movie" ${BEAM:+--beam $BEAM}' "$build"
