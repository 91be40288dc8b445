#!/usr/bin/env bash
# Checks the Debian package of a build configured with -DCMAKE_INSTALL_PREFIX=/usr: makes it
# with cpack, unpacks it with dpkg -x, and holds it to what a player and Debian expect: the
# files where Debian's games keep them, the packaged programs running against the packaged
# library, and lintian, appstreamcli and desktop-file-validate without errors.
#   tools/checkpackage.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: tools/checkpackage.sh BUILD_DIR}" && pwd)
scratch=$(mktemp -d)
xvfbpid=
cleanup() {
  [ -z "$xvfbpid" ] || kill "$xvfbpid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "package: $*" >&2
  exit 1
}

rm -f "$build"/groxer_*.deb
(cd "$build" && cpack -G DEB >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack failed"; }
debs=("$build"/groxer_*_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no groxer_<version>_<arch>.deb"
deb=${debs[0]}
echo "made $(basename "$deb"), $(stat -c %s "$deb") bytes"

# the control fields a packager sets
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Section)" = games ] || fail "section is '$(field Section)', not games"
[ "$(field Package)" = groxer ] || fail "package name is '$(field Package)'"
case "$(field Maintainer)" in *"X Groxer"*) ;; *) fail "the maintainer field does not name the project" ;; esac
case "$(field Depends)" in *libx11-6*) ;; *) fail "Depends lacks the X library: '$(field Depends)'" ;; esac
case "$(field Depends)" in *libsdl2-2.0-0*) ;; *) fail "Depends lacks SDL, which reads the game pads: '$(field Depends)'" ;; esac
[ -n "$(field Description)" ] || fail "no description"

root="$scratch/root"
dpkg -x "$deb" "$root"
lib=$root/usr/share/games/groxer
# Debian's places for games: programs in /usr/games, data in /usr/share/games/groxer
want=(usr/games/groxer usr/games/groxtool usr/lib/games/groxer/vidideviri
      usr/share/games/groxer/levels.gxl usr/share/games/groxer/redbrick.lbm
      usr/share/games/groxer/regularguy.lbm usr/share/games/groxer/badguy.lbm
      usr/share/games/groxer/spiralthing.lbm
      usr/share/man/man6/groxer.6.gz usr/share/man/man1/groxtool.1.gz
      usr/share/applications/groxer.desktop usr/share/metainfo/org.groxer.groxer.metainfo.xml
      usr/share/doc/groxer/copyright usr/share/doc/groxer/changelog.gz)
for s in 16 24 32 48 64 128 256; do want+=("usr/share/icons/hicolor/${s}x$s/apps/groxer.png"); done
for f in "${want[@]}"; do [ -e "$root/$f" ] || fail "missing /$f"; done
for d in usr/bin usr/local usr/share/groxer; do [ ! -e "$root/$d" ] || fail "/$d is not where Debian puts games"; done
for s in 16 24 32 48 64 128 256; do
  file "$root/usr/share/icons/hicolor/${s}x$s/apps/groxer.png" | grep -q "PNG image data, $s x $s," ||
    fail "the ${s}x$s icon is not a $s by $s PNG"
done
if zcat "$root/usr/share/man/man6/groxer.6.gz" "$root/usr/share/man/man1/groxtool.1.gz" | grep -q '@[A-Z_]*@'; then
  fail "a manual page holds an unfilled placeholder"
fi
zcat "$root/usr/share/man/man6/groxer.6.gz" | grep -q '/usr/share/games/groxer/' ||
  fail "groxer(6) does not name the installed library directory"

# the packaged programs, against the packaged library
"$root/usr/games/groxer" --version | grep -q '^X Groxer ' || fail "the packaged groxer --version says nothing"
export GROXER_LIB=$lib
levels=$(HOME=$scratch "$root/usr/games/groxtool" list --levels "$lib/levels.gxl" | grep -c '^ *[0-9]') ||
  fail "the packaged groxtool cannot list the packaged library"
HOME=$scratch "$root/usr/games/groxtool" render 1 "$scratch/level1.png" --levels "$lib/levels.gxl" >/dev/null ||
  fail "the packaged groxtool cannot draw a level with the packaged pictures"
echo "the packaged groxtool lists $levels levels of the packaged library and draws level 1"

# the packaged game on a private X server: its first start copies the packaged library home
. "$(dirname "$0")/xvfb.sh"
TMPDIR=$scratch startxvfb 1024x768x24 || fail "no X server for the packaged game"
home=$scratch/home
mkdir -p "$home"
HOME=$home GROXER_SOUND=off "$root/usr/games/groxer" >"$scratch/game.out" 2>&1 &
game=$!
for _ in $(seq 100); do
  cmp -s "$home/.groxer/levels.gxl" "$lib/levels.gxl" && break
  sleep 0.05
done
running=1
kill -0 "$game" 2>/dev/null || running=0
kill "$game" 2>/dev/null || true
wait "$game" 2>/dev/null || true
cmp -s "$home/.groxer/levels.gxl" "$lib/levels.gxl" || { cat "$scratch/game.out"; fail "the packaged game did not take its library"; }
[ $running = 1 ] || { cat "$scratch/game.out"; fail "the packaged game ended by itself"; }
echo "the packaged game starts and copies the packaged library into a new home"

# the validators
lintian --display-info "$deb" >"$scratch/lintian" 2>&1 || true
grep -v 'running with root privileges' "$scratch/lintian" || true
! grep -q '^E: ' "$scratch/lintian" || fail "lintian reports errors"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.groxer.groxer.metainfo.xml" ||
  fail "appstreamcli finds errors in the metadata"
desktop-file-validate "$root/usr/share/applications/groxer.desktop" || fail "desktop-file-validate complains"
echo "lintian: $(grep -c '^E: ' "$scratch/lintian") errors, $(grep -c '^W: ' "$scratch/lintian") warnings; appstreamcli and desktop-file-validate clean"
