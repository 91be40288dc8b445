#!/usr/bin/env bash
# Installs what is missing, builds the game with its data and sound server (no tests, in a build
# directory of its own, so the test build is never touched) and starts it on $DISPLAY.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
  echo "groxer needs an X display, and DISPLAY is not set." >&2
  echo "Run this from a terminal of your X desktop, or name a display: DISPLAY=:0 $0" >&2
  exit 1
fi
tools/deps.sh
cmake --preset play >/dev/null
# the compile lines are left out; warnings, errors and the other steps show
cmake --build --preset play -j"$(nproc)" 2>&1 | awk '!/^\[ *[0-9]+%\] (Building|Linking)/'
exec build-play/groxer "$@"
