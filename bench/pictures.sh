#!/usr/bin/env bash
# Benchmark, run by hand: the picture reader on hostile pictures of a megabyte or less, each
# read by `groxtool figure` (the game's reader, headless) five times; prints the slowest run
# of each in milliseconds. Goal: every one under 100 ms, whatever its header claims.
# Usage: bench/pictures.sh [BUILD_DIR] (default build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tool=$(cd "${1:-$root/build}" && pwd)/tools/groxtool/groxtool
[ -x "$tool" ] || { echo "no $tool: build first" >&2; exit 1; }
work=$(mktemp -d /tmp/groxpics-XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import struct, sys
out = sys.argv[1]
def chunk(cid, data):
    return cid + struct.pack('>I', len(data)) + data + (b'\0' if len(data) & 1 else b'')
def bmhd(w, h, planes, comp=1):
    return chunk(b'BMHD', struct.pack('>HHhhBBBBHBBHH', w, h, 0, 0, planes, 0, comp, 0, 0, 0, 0, w, h))
def form(body):
    return b'FORM' + struct.pack('>I', 4 + len(body)) + b'ILBM' + body
mb = 1024 * 1024 - 200
cases = {
    'stall-width0': bmhd(0, 65535, 255) + chunk(b'BODY', b'') * 2000,
    'empty-bodies': bmhd(8, 65535, 255) + chunk(b'BODY', b'') * 2000,
    'no-planes': bmhd(320, 65535, 0) + chunk(b'BODY', b'') * 2000,
    'tiny-bodies': bmhd(320, 200, 255) + chunk(b'BODY', b'\xd9\x55') * (mb // 10),
    'huge-runs': bmhd(65535, 65535, 255) + chunk(b'BODY', b'\x81\x55' * (mb // 2)),
    'huge-literals': bmhd(65535, 65535, 255) + chunk(b'BODY', (b'\x7f' + b'\xaa' * 128) * (mb // 129)),
    'raw-rows': bmhd(65535, 65535, 255, 0) + chunk(b'BODY', b'\x5a' * mb),
    'noops': bmhd(320, 200, 8) + chunk(b'BODY', b'\x80' * mb),
    'many-chunks': bmhd(320, 200, 8) + chunk(b'ANNO', b'') * (mb // 8),
    'long-chunk': bmhd(320, 200, 8) + b'ANNO' + struct.pack('>I', 0xfffffffe) + b'\0' * mb,
}
for name, body in cases.items():
    data = form(body)
    assert len(data) <= 1024 * 1024, name
    open(f'{out}/{name}.lbm', 'wb').write(data)
PY
worst=0
for f in "$work"/*.lbm; do
  slow=0
  for _ in 1 2 3 4 5; do
    t0=$(date +%s%N)
    "$tool" figure 0 0 "$work/out.png" --pictures "$f" >/dev/null 2>&1 || true
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 ))
    [ "$ms" -gt "$slow" ] && slow=$ms
  done
  printf '%-16s %4d ms\n' "$(basename "$f" .lbm)" "$slow"
  [ "$slow" -gt "$worst" ] && worst=$slow
done
echo "slowest: $worst ms (goal: under 100)"
