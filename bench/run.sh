#!/usr/bin/env bash
# Benchmark, run by hand: installs the game into a temporary prefix, starts the installed
# program under a private Xvfb with a fresh HOME, and prints the time from exec to the first
# frame, the CPU share of one core over SECONDS (default 20) of the first screen, resident
# memory, thread count and the tick rate the game achieved.
# Goals: first frame <= 100 ms, CPU <= 1 %, RSS <= 12 MB, 32 +- 0.3 ticks/s.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
work=$(mktemp -d /tmp/groxbench-XXXXXX)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "building and installing into $work/prefix ..."
# the prefix is compiled in: the installed game finds its data there
cmake -S . -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DCMAKE_INSTALL_PREFIX="$work/prefix" >/dev/null
cmake --build "$work/build" -j"$(nproc)" >/dev/null
cmake --install "$work/build" >/dev/null
g++ -O2 -std=c++20 -Wall -Wextra x/bench/probe.cpp -o "$work/probe" -lX11 -lXtst

fifo="$work/displayfd"
mkfifo "$fifo"
Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp 4>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r num <"$fifo"
export DISPLAY=":$num"
mkdir -p "$work/home"

echo "running the installed game on $DISPLAY for $seconds s ..."
"$work/probe" "$work/prefix/bin/groxer" "$work/home" "$seconds"
