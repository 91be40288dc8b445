#!/usr/bin/env bash
# Benchmark, run by hand: installs the game into a temporary prefix, starts the installed
# program under a private Xvfb with a fresh HOME, and prints the time from exec to the first
# frame, the CPU share of one core over SECONDS (default 20) of the demo, the bytes of X
# requests per frame, the system calls per frame (strace -c -f over 5 s, when strace is
# installed), resident memory, thread count and the tick rate the game achieved; then the
# same at zoom 3.
# Last, the floor of this machine: what programs that do nothing but wake 32 times a second
# cost here (bench/floor.cpp), and how far the game lies above the one that also sends its
# frame's bytes to a server.
# Goals: first frame <= 100 ms, CPU <= 0.15 % at zoom 1 and <= 1.5 % at zoom 3, request bytes
# per frame at zoom 3 at most twice those at zoom 1, <= 6 system calls per frame, RSS <= 12 MB,
# 32 +- 0.3 ticks/s. Where the floor itself lies above 0.15 %, the goal is read as the game
# adding little above it.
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
g++ -O2 -std=c++20 -Wall -Wextra bench/floor.cpp -o "$work/floor" -pthread

. tools/xvfb.sh
# room for the window at zoom 3 (1920x1440)
TMPDIR=$work startxvfb 2048x1536x24
xvfb=$xvfbpid
mkdir -p "$work/home"

echo "running the installed game on $DISPLAY for $seconds s ..."
"$work/probe" "$work/prefix/games/groxer" "$work/home" "$seconds" | tee "$work/zoom1.txt"
echo "the same at zoom 3 ..."
mkdir -p "$work/home3"
"$work/probe" "$work/prefix/games/groxer" "$work/home3" "$seconds" --zoom 3 | tee "$work/zoom3.txt"
bytes() { sed -n 's/^X request bytes *: \([0-9]*\) per frame/\1/p' "$1"; }
b1=$(bytes "$work/zoom1.txt")
b3=$(bytes "$work/zoom3.txt")
if [ -n "$b1" ] && [ -n "$b3" ] && [ "$b1" -gt 0 ]; then
  awk -v a="$b1" -v b="$b3" 'BEGIN { printf "request bytes, zoom 3 to zoom 1: %.2f (goal <= 2)\n", b / a }'
fi
cpu() { sed -n 's/^CPU over .*: \([0-9.]*\) % of one core/\1/p' "$1"; }
echo "the floor of this machine, $seconds s each ..."
"$work/floor" "$seconds" "${b1:-0}" >"$work/floor.txt"
awk -v game="$(cpu "$work/zoom1.txt")" '
  $1 == "sleeper" { printf "floor, one thread sleeping to each tick        : %.3f %%\n", $2 }
  $1 == "pacer"   { printf "floor, a timer thread waking the main thread   : %.3f %%\n", $2 }
  $1 == "sender"  { printf "floor, the same sending the frame to a server  : %.3f %%\n", $2
                    if (game != "") printf "the game at zoom 1 above that floor           : %.3f %%\n", game - $2 }
' "$work/floor.txt"
