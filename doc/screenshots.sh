#!/usr/bin/env bash
# Takes the README's screenshots from the real game under a private Xvfb: the demo, the menu,
# a game in progress, the level editor, a demo in each look, the demo at zoom 2 and a contact
# sheet of every level. Usage: doc/screenshots.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
build=$(cd "$1" && pwd)
out=${2:-$(cd "$(dirname "$0")" && pwd)/screenshots}
mkdir -p "$out"
work=$(mktemp -d)
big=
trap 'kill $game $xvfb $big 2>/dev/null || true; rm -rf "$work"' EXIT
game= xvfb=
. "$(dirname "$0")/../tools/xvfb.sh"
startxvfb 680x520x24
xvfb=$xvfbpid
# pictures need no sound: the game leaves the sound device alone
export GROXER_SOUND=off
mkdir -p "$work/home"
# F4 starts level 77, a game with enemies about
HOME=$work/home USER=groxer GROXER_LIB=$build/share/groxer "$build/groxer" 77 >/dev/null 2>&1 &
game=$!
win=
for _ in $(seq 100); do win=$(xdotool search --name '^X Groxer' 2>/dev/null | head -1) && [ -n "$win" ] && break; sleep 0.1; done
[ -n "$win" ] || { echo "the game window did not appear" >&2; exit 1; }
xdotool windowfocus --sync "$win" 2>/dev/null || true
shot() { sleep "$2"; import -window "$win" "$out/$1.png"; echo "$out/$1.png"; }
key() { xdotool key "$@"; }
hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; }
# the demo of level 8, some way into its stored game
for _ in 1 2 3 4 5 6 7 8; do key F8; sleep 0.2; done
shot demo 12
key space
shot menu 0.5
key F4
sleep 0.5
hold KP_Right 3 &
shot game 2
wait $!
key Escape
sleep 0.5
key F3
sleep 0.5
key l
shot editor 0.5

# one demo in each look, named in the rc file of a home of its own: the temple with mummies,
# the high-contrast look with its own enemy
kill "$game" 2>/dev/null || true
for look in redbrick:badguy:20 temple:mummy:28 icecave:badguy:31 contrast:contrastguy:25; do
  IFS=: read -r back enemy skip <<<"$look"
  mkdir -p "$work/$back/.groxer"
  printf 'background=%s.lbm\nenemy=%s.lbm\n' "$back" "$enemy" >"$work/$back/.groxer/groxrc"
  HOME=$work/$back USER=groxer GROXER_LIB=$build/share/groxer "$build/groxer" >/dev/null 2>&1 &
  game=$!
  win=
  for _ in $(seq 100); do win=$(xdotool search --pid "$game" --name '^X Groxer' 2>/dev/null | head -1) && [ -n "$win" ] && break; sleep 0.1; done
  [ -n "$win" ] || { echo "the window of the $back look did not appear" >&2; exit 1; }
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  for _ in $(seq "$skip"); do key F8; sleep 0.2; done
  shot "look-$back" 8
  kill "$game" 2>/dev/null || true
  wait "$game" 2>/dev/null || true
done

# the demo again, at zoom 2 on a screen of its own
kill "$game" 2>/dev/null || true
startxvfb 1320x1000x24
big=$xvfbpid
HOME=$work/home USER=groxer GROXER_LIB=$build/share/groxer "$build/groxer" --zoom 2 >/dev/null 2>&1 &
game=$!
win=
for _ in $(seq 100); do win=$(xdotool search --name '^X Groxer' 2>/dev/null | head -1) && [ -n "$win" ] && break; sleep 0.1; done
[ -n "$win" ] || { echo "the zoomed window did not appear" >&2; exit 1; }
xdotool windowfocus --sync "$win" 2>/dev/null || true
for _ in 1 2 3; do key F8; sleep 0.2; done
shot zoom2 8

# every level of the library on one contact sheet, in 128 colours to keep it small
"$build/tools/groxtool/groxtool" render --sheet "$work/levels.png" --levels "$build/share/groxer/levels.gxl" >/dev/null
convert "$work/levels.png" -dither None -colors 128 "PNG8:$out/levels.png"
echo "$out/levels.png"
