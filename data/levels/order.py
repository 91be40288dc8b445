#!/usr/bin/env python3
# Puts the library in order: the tutorial as it stands, then each themed set from its easiest
# level to its hardest by groxtool's difficulty figure, the sets in their fixed order, and last
# the Masters, the hardest tenth of the library. Optionally takes new level texts (with their
# movies beside) into the sets first: NEW=set:path.txt,... Files are renamed NNN-name.
# Usage: order.py BUILD_DIR [set:LEVEL.txt ...]
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
# the sets in order, with the levels (by number in the first library) each began with
SETS = [("tutorial", 1, 10), ("dig", 11, 19), ("vault", 20, 28), ("tower", 29, 37), ("pyramid", 38, 46),
        ("rope", 47, 55), ("cave", 56, 64), ("trap", 65, 73), ("crowd", 74, 82), ("finale", 83, 93),
        ("master", 94, 102)]


def slug(name):
    return re.sub(r"[^a-z0-9]+", "-", name.lower()).strip("-")


def name_of(path):
    for line in open(path):
        if line.startswith("name:"):
            return line[5:].strip()
    return ""


def figures(build, paths):
    with tempfile.TemporaryDirectory() as d:
        gxl = os.path.join(d, "x.gxl")
        tool = os.path.join(build, "tools/groxtool/groxtool")
        subprocess.run([tool, "compile", gxl] + paths, check=True, stdout=subprocess.DEVNULL)
        out = subprocess.run([tool, "stats", "--levels", gxl], capture_output=True, text=True).stdout
    rows = {}
    for line in out.splitlines():
        f = line.replace("*", " ").split()
        if f and f[0].isdigit() and len(f) >= 12:
            rows[int(f[0])] = {"difficulty": int(f[1]), "gold": int(f[6]), "likest": int(f[9]),
                               "share": float(f[10].rstrip("%")), "dig": f[11] == "yes"}
    return rows, out


def main():
    build = sys.argv[1]
    setsfile = os.path.join(HERE, "sets.txt")
    members = {}   # file base -> set
    if os.path.exists(setsfile):
        for line in open(setsfile):
            s, base = line.split()
            members[base] = s
    else:
        for base in sorted(f[:-4] for f in os.listdir(HERE) if f.endswith(".txt") and f[:3].isdigit()):
            n = int(base[:3])
            members[base] = next(s for s, a, b in SETS if a <= n <= b)
    for arg in sys.argv[2:]:
        s, path = arg.split(":", 1)
        base = "new-" + os.path.basename(path)[:-4]
        os.rename(path, os.path.join(HERE, base + ".txt"))
        os.rename(path[:-4] + ".movie", os.path.join(HERE, base + ".movie"))
        members[base] = s
    bases = list(members)
    rows, _ = figures(build, [os.path.join(HERE, b + ".txt") for b in bases])
    diff = {b: rows[k + 1]["difficulty"] for k, b in enumerate(bases)}
    # the Masters: the hardest tenth of the levels after the tutorial
    rest = [b for b in bases if members[b] != "tutorial"]
    tenth = len(bases) // 10
    masters = set(sorted(rest, key=lambda b: diff[b])[-tenth:])
    for b in bases:
        if members[b] == "master" and b not in masters:
            members[b] = "finale"
        if b in masters:
            members[b] = "master"
    order = []
    for s, _, _ in SETS:
        group = [b for b in bases if members[b] == s]
        if s != "tutorial":
            group.sort(key=lambda b: (diff[b], b))
        else:
            group.sort()
        order += group
    renames = []
    for k, b in enumerate(order):
        new = f"{k + 1:03d}-{slug(name_of(os.path.join(HERE, b + '.txt')))}"
        renames.append((b, new))
    for b, new in renames:   # through temporary names, as numbers change hands
        for ext in (".txt", ".movie"):
            os.rename(os.path.join(HERE, b + ext), os.path.join(HERE, "tmp-" + new + ext))
    for _, new in renames:
        for ext in (".txt", ".movie"):
            os.rename(os.path.join(HERE, "tmp-" + new + ext), os.path.join(HERE, new + ext))
    with open(setsfile, "w") as f:
        for b, new in renames:
            f.write(f"{members[b]} {new}\n")
    for s, _, _ in SETS:
        nums = [k + 1 for k, (b, _) in enumerate(renames) if members[b] == s]
        print(f"{s}: {nums[0]}-{nums[-1]} ({len(nums)} levels)")


if __name__ == "__main__":
    main()
