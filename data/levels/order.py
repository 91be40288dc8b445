#!/usr/bin/env python3
# Puts the library in order: the tutorial as it stands, then each themed set from its easiest
# level to its hardest by the agents' difficulty that groxtool stats prints, the sets from the
# easiest on average to the hardest (the Finale last of them), and last
# the Masters, the hardest tenth of the library. Optionally takes new level texts (with their
# movies beside) into the sets first. Files are renamed NNN-name; sets.members keeps the set of
# each level and the ranges of sets.list follow.
# Usage: order.py BUILD_DIR [set:LEVEL.txt ...]
import os
import shutil
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
# the sets in order, with the levels (by number in the first library) each began with
SETS = [("tutorial", 1, 10), ("dig", 11, 19), ("vault", 20, 28), ("tower", 29, 37), ("pyramid", 38, 46),
        ("rope", 47, 55), ("cave", 56, 64), ("trap", 65, 73), ("crowd", 74, 82), ("finale", 83, 93),
        ("master", 94, 102)]
TITLES = {"tutorial": "Tutorial", "dig": "Dig puzzles", "vault": "Vaults", "tower": "Towers", "pyramid": "Pyramids",
          "rope": "Ropes", "cave": "Caves", "trap": "Trapdoors", "crowd": "Crowds", "finale": "Finale",
          "master": "Masters"}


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
    head = None
    for line in out.splitlines():
        if line.startswith("level "):
            # the agents' wins stand under one heading; the other columns a word each
            head = line.replace("agents 1 4 16", "agents1 agents4 agents16").split()
            continue
        f = line.replace("*", " ").split()
        if head and f and f[0].isdigit() and len(f) == len(head):
            c = dict(zip(head, f))
            rows[int(f[0])] = {"difficulty": int(c["difficulty"]), "gold": int(c["gold"]), "likest": int(c["likest"]),
                               "share": float(c["share"].rstrip("%")), "dig": c["dig"] == "yes"}
    return rows, out


def main():
    build = sys.argv[1]
    setsfile = os.path.join(HERE, "sets.members")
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
        shutil.copy(path, os.path.join(HERE, base + ".txt"))
        shutil.copy(path[:-4] + ".movie", os.path.join(HERE, base + ".movie"))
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
    # the themed sets from the easiest on average to the hardest, between tutorial and Masters
    def mean(s):
        group = [diff[b] for b in bases if members[b] == s]
        return sum(group) / max(1, len(group))
    # (the Finale, crowds again with everything else, stays the last of them)
    middle = sorted((s for s, _, _ in SETS[1:-2]), key=mean) + ["finale"]
    setorder = ["tutorial"] + middle + ["master"]
    order = []
    for s in setorder:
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
    # sets.list in the new order with the new ranges; its introductions stay
    listfile = os.path.join(HERE, "sets.list")
    lines = open(listfile).read().splitlines()
    intro = {}
    for line in lines:
        if line[:1].isdigit():
            title, text = line.split(" ", 1)[1].split(": ", 1)
            intro[title] = text
    out = [line for line in lines if line.startswith(";")]
    for s in setorder:
        nums = [j + 1 for j, (b, _) in enumerate(renames) if members[b] == s]
        out.append(f"{nums[0]}-{nums[-1]} {TITLES[s]}: {intro[TITLES[s]]}")
        print(out[-1])
    open(listfile, "w").write("\n".join(out) + "\n")

if __name__ == "__main__":
    main()
