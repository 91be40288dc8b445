#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into corpus/<target>/ (run from anywhere).
Every seed is made here from scratch, or from the built-in level 0 and its movie in world/."""
import os, re, struct

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))

def out(target, name, data):
    d = os.path.join(here, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)

def chunk(cid, body):
    pad = b"\0" if len(body) & 1 else b""
    return cid + struct.pack(">I", len(body)) + body + pad

def byterun_zero_row(n):
    # one repeat run per 128 bytes of zeros
    o = b""
    while n > 0:
        k = min(n, 128)
        o += bytes([257 - k if k > 1 else 0, 0])
        n -= k
    return o

def ilbm(w, h, planes, rows=None, extra=b""):
    bmhd = struct.pack(">HHhhBBBBHBBhh", w, h, 0, 0, planes, 0, 1, 0, 0, 0, 0, w, h)
    cmap = bytes((i * 37 + c * 80) & 255 for i in range(256) for c in range(3))
    bpr = (w + 7) // 8
    if rows is None:
        body = b"".join(byterun_zero_row(bpr) for _ in range(h * planes))
    else:
        body = rows
    form = b"ILBM" + chunk(b"BMHD", bmhd) + extra + chunk(b"CMAP", cmap) + chunk(b"BODY", body)
    return b"FORM" + struct.pack(">I", len(form)) + form

# pictures: a full set picture, a small 4-plane one with literal runs, an odd CAMG chunk
out("iff", "set320x200", ilbm(320, 200, 8))
lit = b"".join(bytes([1, 0xA5, 0x5A]) for _ in range(2 * 4))
out("iff", "small4planes", ilbm(16, 2, 4, rows=lit, extra=chunk(b"CAMG", b"\0\0\x80")))
out("iff", "deep24", ilbm(8, 2, 24, rows=bytes([0, 0xFF]) * 48))

# resource files: number (2 bytes), length/3 (1 byte), then the file
def resfile(entries):
    n = len(entries)
    head, data, at = b"", b"", 8 + 8 * n
    for e in entries:
        if e is None:
            head += struct.pack(">II", 0, 0)
        else:
            head += struct.pack(">II", at, len(e))
            data += e
            at += len(e)
    return b"GROX" + struct.pack(">I", n) + head + data

levelrec = bytes(range(180))
out("resource", "replace0", b"\0\0\x3c" + resfile([levelrec, b"movie" * 10, None, b"x" * 7]))
out("resource", "grow7", b"\0\x07\x05" + resfile([levelrec, b"m" * 21]))
out("resource", "delete1", b"\0\x01\0" + resfile([levelrec, b"m" * 40, levelrec]))
out("resource", "badmagic", b"\0\0\x01" + b"GROZ" + b"\0" * 12)

# rc files
rc = ("background=redbrick.lbm\nhero=regularguy.lbm\nenemy=badguy.lbm\nhidden=spiralthing.lbm\n"
      "upkey=ff97\ndownkey=ff9d\nleftkey=ff96\nrightkey=ff98\ndigleftkey=ff95\ndigrightkey=ff9a\n")
out("rc", "defaults", rc.encode())
out("rc", "mixed", b"# comment\r\nUPKEY=FF52\r\nhero=Other.LBM\r\n9line\nup3key=1\nupkey = 1\n"
    b"abcdefghijklmnopqrst=1\nenemy=" + b"e" * 300 + b"\nlastline=nonewline")

# player names
out("playername", "short", b"tester")
out("playername", "full", b"sixteen-byte-nam")
out("playername", "high", bytes(range(0xF0, 0x100)))

# levels: the built-in level 0 with its movie, read from the world's source
src = open(os.path.join(root, "world", "level.cpp")).read() + open(os.path.join(root, "world", "play.cpp")).read()
def table(name):
    m = re.search(name + r"\s*=\s*\{(.*?)\};", src, re.S)
    body = re.sub(r"//[^\n]*", "", m.group(1))
    vals = []
    for tok in re.findall(r"0x[0-9a-fA-F]+|'[^']'|\b\d+\b", body):
        vals.append(ord(tok[1]) if tok.startswith("'") else int(tok, 0))
    return bytes(vals)
lvl0, mov0 = table("demolevel0"), table("demomovie0")
assert len(lvl0) == 180 and len(mov0) == 297, (len(lvl0), len(mov0))
out("level", "level0", lvl0 + mov0)
# records as long as replay reads, and longer: one tick per run up to the end
longrec = mov0[:21] + bytes(b for i in range(2047) for b in (1, 1 + i % 6))
out("level", "level0long", lvl0 + longrec)
out("level", "level0toolong", lvl0 + longrec + bytes([9, 3] * 60))
# a hero and an enemy on a floor, digging both ways
rows = ["0" * 24] * 13 + ["9000800" + "0" * 17, "1" * 24]
rec = bytes(int(r[i], 16) << 4 | int(r[i + 1], 16) for r in rows for i in range(0, 24, 2))
out("level", "chase", rec + bytes(21) + bytes([20, 4, 5, 5, 30, 3, 6, 6, 255, 0]))

# recorded games: a level, a start value of randcount2, then actions (action + 7 * hold)
out("record", "chase", rec + bytes([5]) + bytes([4 + 7 * 11, 6 + 7 * 3, 3 + 7 * 11, 5 + 7 * 2, 1, 2, 0]))
out("record", "level0", lvl0 + bytes([17]) + bytes((i * 37) % 84 for i in range(300)))

# pictures to write and read back: width (2 bytes), height, then pixels
out("ilbmround", "set", bytes([1, 63, 199]) + bytes(range(256)))
out("ilbmround", "wide", bytes([2, 127, 9]) + bytes([7, 7, 7, 1, 2, 2, 3, 3, 3, 3]))
