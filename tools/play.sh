#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it on $DISPLAY.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
  echo "groxer needs an X display, and DISPLAY is not set." >&2
  echo "Run this from a terminal of your X desktop, or name a display: DISPLAY=:0 $0" >&2
  exit 1
fi
tools/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
exec build/groxer "$@"
