#!/usr/bin/env bash
# Benchmark, run by hand: installs the game into a temporary prefix (built with at most JOBS
# compile jobs, default 4) and runs the installed program under private Xvfbs with fresh
# HOMEs. Every figure is measured ROUNDS times (default 6) and printed as min-median-max.
# What is compared runs side by side: two servers of one size, each pinned to a CPU of its own
# (CPUS, default the last two), show the two settings at once, and every round the settings
# swap servers, so that each setting runs on each CPU in turn and both see the same moments of
# the machine. A CPU of this machine can run the same work a fifth slower than another for
# seconds at a time; a round's ratio carries that, the ratio of a crossed pair of rounds (the
# geometric mean of the two, one on each CPU) does not.
#   - on two 2048x1536 servers: the demo at zoom 1 beside the demo at zoom 3, then the three
#     floor programs (bench/floor.cpp: what waking 32 times a second costs here; the sender
#     also sends the game's frame bytes to a server); for each run the game's share of a core,
#     the X server's own share over the same stretch, and the two together;
#   - on two 1920x1080 servers: the demo at zoom 1 beside the demo in full screen (zoom 2);
#   - once: time from exec to the first frame, the system calls per frame (strace -c -f over
#     5 s) in the demo and in play with keys held and pressed, resident memory and threads;
#   - the X server's memory with the game at zoom 1 and at zoom 4, each on a fresh server.
# Goals: the X server's share at zoom 3 and in full screen at most 1.3 times its share at zoom 1
# with the same frames, and game plus server likewise; first frame <= 100 ms; CPU <= 0.15 % at
# zoom 1 (read as little above the floor where the floor itself lies above it); <= 6 system
# calls a frame in the demo and in play; RSS <= 12 MB; 32 +- 0.3 ticks/s.
# Usage: bench/run.sh [SECONDS [ROUNDS]]   (SECONDS of each measured stretch, default 10;
#        ROUNDS is made even, so that every pair is crossed)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
rounds=${2:-6}
rounds=$(((rounds + 1) / 2 * 2))
jobs=${JOBS:-4}
ncpu=$(nproc)
# shellcheck disable=SC2206
cpus=(${CPUS:-$((ncpu > 1 ? ncpu - 2 : 0)) $((ncpu - 1))})
work=$(mktemp -d /tmp/groxbench-XXXXXX)
servers=()
cleanup() {
  for p in "${servers[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

echo "building (at most $jobs jobs) and installing into $work/prefix ..."
# the prefix is compiled in: the installed game finds its data there
cmake -S . -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DCMAKE_INSTALL_PREFIX="$work/prefix" >/dev/null
cmake --build "$work/build" -j"$jobs" >/dev/null
cmake --install "$work/build" >/dev/null
g++ -O2 -std=c++20 -Wall -Wextra x/bench/probe.cpp -o "$work/probe" -lX11 -lXtst
g++ -O2 -std=c++20 -Wall -Wextra bench/floor.cpp -o "$work/floor" -pthread
game="$work/prefix/games/groxer"

# startserver SIZE [CPU]: a private Xvfb (pinned to CPU); sets DISPLAY and server (its pid)
startserver() {
  local fifo="$work/displayfd.$RANDOM" pin=()
  [ $# -gt 1 ] && pin=(taskset -c "$2")
  mkfifo "$fifo"
  "${pin[@]}" Xvfb -displayfd 4 -screen 0 "$1" -nolisten tcp 4>"$fifo" >/dev/null 2>&1 &
  server=$!
  servers+=("$server")
  local num
  read -r num <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$num"
}

# probe NAME [PROBE OPTIONS --] [GAME ARGUMENTS]: one measured run into $work/NAME.txt
probe() {
  local name=$1 opts=()
  shift
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do opts+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  local home
  home=$(mktemp -d "$work/home.XXXXXX")
  "$work/probe" --server "$server" "${opts[@]}" "$game" "$home" "$seconds" "$@" \
    >"$work/$name.txt"
}
# startpair SIZE: two servers, pinned to the two CPUs; sets pids[] and displays[]
pids=() displays=()
startpair() {
  for i in 0 1; do
    startserver "$1" "${cpus[$i]}"
    pids[i]=$server
    displays[i]=$DISPLAY
  done
}

# side ROUND A B ARGS_A -- ARGS_B: A's and B's runs at once, on servers that swap each round
side() {
  local r=$1 a=$2 b=$3 one=() two=()
  shift 3
  while [ "$1" != "--" ]; do one+=("$1"); shift; done
  shift
  two=("$@")
  local x=$(((r + 1) % 2)) y=$((r % 2)) qa qb
  (server=${pids[x]} DISPLAY=${displays[x]} probe "$a.$r" --nostrace -- "${one[@]}") &
  qa=$!
  (server=${pids[y]} DISPLAY=${displays[y]} probe "$b.$r" --nostrace -- "${two[@]}") &
  qb=$!
  wait "$qa" "$qb"
}

field() { sed -n "s/^$2[^:]*: *\([0-9.-]*\).*/\1/p" "$work/$1.txt" | head -1; }

# min-median-max of the numbers on standard input
mmm() { sort -g | awk '{ v[NR] = $1 } END { if (NR) printf "%.3f-%.3f-%.3f", v[1], v[int((NR + 1) / 2)], v[NR]; else printf "(none)" }'; }

startpair 2048x1536x24
echo "on two 2048x1536 servers (CPUs ${cpus[*]}): $rounds rounds of the demo at zoom 1 beside zoom 3, then the floors, $seconds s each ..."
for r in $(seq "$rounds"); do
  side "$r" z1 z3 --zoom 1 -- --zoom 3
  bytes=$(sed -n 's/^X request bytes *: \([0-9]*\) per frame/\1/p' "$work/z1.$r.txt")
  for f in sleeper pacer sender; do "$work/floor" "$seconds" "${bytes:-0}" "$f" >"$work/$f.$r.txt"; done
done
startpair 1920x1080x24
echo "on two 1920x1080 servers: $rounds rounds of the demo at zoom 1 beside full screen ..."
for r in $(seq "$rounds"); do side "$r" w1 full --zoom 1 -- --fullscreen; done

# figure NAME LABEL: the field over the rounds; ratio A B LABEL: A's over B's, round by round
figure() { for r in $(seq "$rounds"); do field "$1.$r" "$2"; done | mmm; }
# each round's ratio, a line a round ("-" where B has none)
perround() {
  for r in $(seq "$rounds"); do
    awk -v a="$(field "$1.$r" "$3")" -v b="$(field "$2.$r" "$3")" 'BEGIN { if (b > 0) print a / b; else print "-" }'
  done
}
ratio() { perround "$@" | grep -v '^-$' | mmm; }
# the same over crossed pairs of rounds: the geometric mean of a round and the next
crossed() { perround "$@" | paste - - | awk '$1 != "-" && $2 != "-" { print sqrt($1 * $2) }' | mmm; }
floorfig() { for r in $(seq "$rounds"); do awk '{ print $2 }' "$work/$1.$r.txt"; done | mmm; }
above() {
  for r in $(seq "$rounds"); do
    awk -v g="$(field "z1.$r" "CPU over")" '{ print g - $2 }' "$work/sender.$r.txt"
  done | mmm
}

echo
echo "shares of one core in %, min-median-max of $rounds runs of $seconds s"
printf '%-22s %-24s %-24s %s\n' "" "game" "X server" "game and X server"
for row in "z1:zoom 1 (2048x1536)" "z3:zoom 3 (2048x1536)" "w1:zoom 1 (1920x1080)" "full:full screen (1920x1080)"; do
  n=${row%%:*}
  printf '%-22s %-24s %-24s %s\n' "${row#*:}" "$(figure "$n" "CPU over")" "$(figure "$n" "X server CPU")" \
    "$(figure "$n" "game and X server")"
done
echo
echo "ratios to zoom 1 beside it (goal <= 1.3)   round by round         crossed pairs"
for row in "X server, zoom 3:z3:z1:X server CPU" "X server, full screen:full:w1:X server CPU" \
  "game and server, zoom 3:z3:z1:game and X server" "game and server, full:full:w1:game and X server" \
  "X request bytes, zoom 3:z3:z1:X request bytes"; do
  IFS=: read -r label b a what <<<"$row"
  printf '  %-26s: %-22s %s\n' "$label" "$(ratio "$b" "$a" "$what")" "$(crossed "$b" "$a" "$what")"
done
echo
echo "the floor of this machine, alternating with the game"
echo "  one thread sleeping to each tick       : $(floorfig sleeper) %"
echo "  a timer thread waking the main thread  : $(floorfig pacer) %"
echo "  the same sending the frame to a server : $(floorfig sender) %"
echo "  the game at zoom 1 above that floor    : $(above) %"

echo
echo "once, on the 1920x1080 server: the demo at zoom 1, then play with keys held and pressed"
probe demo -- --zoom 1
probe play --play -- --zoom 1
for n in demo play; do
  echo "  $n:"
  grep -E "^(exec to first frame|system calls|resident memory|threads|exit status|game statistics)" \
    "$work/$n.txt" | sed 's/^/    /'
done

echo
echo "the X server's memory (resident), each on a fresh 2048x1536 server"
for z in 1 4; do
  startserver 2048x1536x24
  sleep 0.5
  before=$(awk '/^VmRSS:/ { print $2 }' "/proc/$server/status")
  probe "mem$z" --nostrace -- --zoom "$z"
  during=$(sed -n 's/^X server memory *: \([0-9]*\) kB/\1/p' "$work/mem$z.txt")
  awk -v z="$z" -v a="$before" -v b="$during" \
    'BEGIN { printf "  zoom %d: %.1f MB before the game, %.1f MB with it (%.1f MB more)\n", z, a / 1024, b / 1024, (b - a) / 1024 }'
  kill "$server" 2>/dev/null || true
done
