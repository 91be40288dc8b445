#!/usr/bin/env bash
# tools/checklayers.sh on small trees made here: a clean tree, which holds every include and
# word the rules allow, passes in silence; each row adds one breach to it, which must fail the
# check and be named by its file and line.
#   tests/checklayers_test.sh [SCRIPT]   (default: the tree's tools/checklayers.sh)
set -uo pipefail
script=$(realpath "${1:-$(dirname "$0")/../tools/checklayers.sh}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# the X headers' folder, kept out of this file's own lines, which are no X code
xh=X11
bad() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# put ROOT FILE LINE...: writes the file under the tree's root, one line an argument
put() {
  local root=$1 file=$2
  shift 2
  mkdir -p "$(dirname "$root/$file")"
  printf '%s\n' "$@" >"$root/$file"
}

# everything allowed: downward and sideways includes, a folder's own local header beside it,
# X in x/, C linkage in a .cpp, extern in a header, words that only look like the banned ones
clean() {
  local r=$1
  put "$r" core/grox.h '#include "world/world.h"' '#include "anim/anim.h"' '#include "edit/edit.h"' \
      '#include "x/x.h"' '#include "sound/sound.h"' '#include "files/files.h"' 'extern int tick;'
  put "$r" core/main.cpp '#include "core/grox.h"' '#include <cstdio>' 'int main() { return 0; }'
  put "$r" world/world.h '#include "files/files.h"' '#include "x/x.h"' '#include "sound/sound.h"' \
      'extern int randcount;'
  put "$r" world/play.cpp '#include "world/world.h"' 'int next() { return ++randcount % 24; }' \
      '// not rand( here: a comment' 'void grand(); void operand_(int); void f() { srand_(); }'
  put "$r" x/x.h '#include "files/files.h"'
  put "$r" x/x.cpp "#include <$xh/Xlib.h>" '#include "x/xlocal.h"' '#include "support/support.h"'
  put "$r" x/xlocal.h "#include <$xh/Xutil.h>"
  put "$r" files/files.h '#include <cstdint>'
  put "$r" files/dirs.cpp '#include "files/files.h"' '#include "fileslocal.h"'
  put "$r" files/fileslocal.h '#include "files/files.h"'
  put "$r" sound/sound.h '#include "files/files.h"'
  put "$r" sound/server/vidideviri.cpp '#include "serverlocal.h"' '#include "sound/sound.h"'
  put "$r" sound/server/serverlocal.h '#include <alsa/asoundlib.h>'
  put "$r" anim/anim.h '#include "core/grox.h"' '#include "world/world.h"' '#include "files/files.h"'
  put "$r" edit/edit.h '#include "core/grox.h"' '#include "x/x.h"'
  put "$r" tests/fuzz/iff.cpp 'extern "C" int LLVMFuzzerTestOneInput(const char*, int) { return 0; }'
  put "$r" tests/shim.cpp 'extern "C" int shimread(int) __asm__("read");' 'int externals = 0;'
  put "$r" tools/tool.cpp '#include "core/grox.h"' '#include "edit/edit.h"'
  # build directories are not the tree's sources
  put "$r" build/gen.cpp "#include <$xh/Xlib.h>" 'extern int x;'
}

r="$work/clean"
clean "$r"
out=$("$script" "$r" 2>&1)
rc=$?
[ $rc -eq 0 ] && [ -z "$out" ] || bad "the clean tree: status $rc, said: $out"

# each row: the file, its line 2 (after a harmless first line) and the breach named
cases=(
  'world/hero.cpp|#include "core/grox.h"|world/ may not include "core/grox.h"'
  'world/hero.cpp|#include "anim/anim.h"|world/ may not include "anim/anim.h"'
  'world/hero.cpp|#include "edit/edit.h"|world/ may not include "edit/edit.h"'
  'files/capture.cpp|#include "x/x.h"|files/ may not include "x/x.h"'
  'files/savegfx.cpp|#include "anim/anim.h"|files/ may not include "anim/anim.h"'
  'files/dirs.cpp|#include "world/world.h"|files/ may not include "world/world.h"'
  'files/dirs.cpp|#include "sound/sound.h"|files/ may not include "sound/sound.h"'
  'files/dirs.cpp|#include "core/grox.h"|files/ may not include "core/grox.h"'
  'files/dirs.cpp|#include "../edit/edit.h"|files/ may not include "../edit/edit.h"'
  'sound/sound.cpp|#include "world/world.h"|sound/ may not include "world/world.h"'
  'sound/sound.cpp|#include "x/x.h"|sound/ may not include "x/x.h"'
  'sound/server/synth.cpp|#include "core/grox.h"|sound/ may not include "core/grox.h"'
  'x/draw.cpp|#include "core/grox.h"|x/ may not include "core/grox.h"'
  'x/draw.cpp|#include "world/world.h"|x/ may not include "world/world.h"'
  'x/draw.cpp|  #  include "sound/sound.h"|x/ may not include "sound/sound.h"'
  'anim/anim.cpp|#include "edit/edit.h"|anim/ may not include "edit/edit.h"'
  'edit/edit.cpp|#include "anim/anim.h"|edit/ may not include "anim/anim.h"'
  "core/window.cpp|#include <$xh/Xlib.h>|<X11/...> is included only in x/"
  "tools/groxtool/render.h|#include <$xh/Xutil.h>|<X11/...> is included only in x/"
  'world/enemy.cpp|int r = rand() % 24;|rand( in world/'
  'world/enemy.cpp|int r = std::rand ();|rand( in world/'
  'core/start.cpp|extern int tick;|extern in a .cpp file'
  'tests/flow_test.cpp|  extern std::array<int, 4> keys;|extern in a .cpp file'
)
n=0
for row in "${cases[@]}"; do
  IFS='|' read -r file text want <<<"$row"
  n=$((n + 1))
  r="$work/case$n"
  clean "$r"
  put "$r" "$file" '// first line' "$text"
  out=$("$script" "$r" 2>&1)
  rc=$?
  [ $rc -eq 1 ] || bad "$file '$text': status $rc, not 1"
  grep -qxF "$file:2: $want" <<<"$out" || bad "$file '$text': the breach is not named as '$file:2: $want'; said: $out"
  [ "$(grep -c ':[0-9]*: ' <<<"$out")" -eq 1 ] || bad "$file '$text': more than the one breach named: $out"
done

echo "$((n + 1 - failures)) passed, $failures failed"
[ $failures -eq 0 ]
