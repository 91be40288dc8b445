#!/usr/bin/env python3
# Draws candidate levels of the second round of the library from a seed: floors of brick with
# gaps, ladders between them, rooms walled in stone that are entered only by digging, gold on
# every floor and, by the set's theme, stone, ropes, false brick, escape ladders, flashing gold,
# hidden-enemy bricks and enemies. Each text gets a name of its own and a hint that says what
# the level holds. Usage: round2.py THEME SEED OUT.txt [--escape]  (solve with groxsolve, keep
# the good); --escape turns the ladder out into escape ladders, shown with the last gold.
import random
import sys

W, H = 24, 15

THEMES = {
    # theme: (enemies, gold, stone share, ropes, false share, escape, vault, names, nouns)
    "dig": (0, 10, 0.1, 0, 0.0, 0.5, False, ["Cellar", "Trench", "Shaft", "Burrow", "Well"]),
    "vault": (1, 11, 0.3, 1, 0.05, 0.6, True, ["Strongbox", "Coffer", "Counting House", "Deposit", "Safe Room"]),
    "tower": (2, 12, 0.2, 1, 0.1, 0.8, False, ["Steeple", "Belfry", "Turret", "Minaret", "Lighthouse"]),
    "pyramid": (2, 12, 0.3, 0, 0.1, 0.7, False, ["Mastaba", "Sphinx", "Obelisk", "Step Tomb", "Burial Hall"]),
    "rope": (2, 12, 0.1, 3, 0.15, 0.7, False, ["Washing Line", "Tightrope", "Rope Walk", "Hammocks", "Cable Car"]),
    "cave": (3, 12, 0.45, 1, 0.15, 0.7, False, ["Grotto", "Cavern", "Pothole", "Tunnel", "Stone Throat"]),
    "trap": (2, 12, 0.1, 1, 0.3, 0.7, False, ["Hatches", "Loose Boards", "Trick Floor", "Soft Ground", "Hollows"]),
    "crowd": (4, 13, 0.15, 1, 0.15, 0.7, False, ["Parade", "Fairground", "Harbour", "Square", "Station"]),
    "finale": (5, 14, 0.2, 2, 0.2, 0.8, True, ["Long Night", "Stronghold", "Last Stand", "Pursuit", "Closing Time"]),
    "master": (5, 18, 0.25, 2, 0.2, 0.9, True, ["Gauntlet", "Iron Maze", "Deep Hoard", "Summit", "Grand Finale"]),
}
WORDS = ["East", "West", "North", "South", "Old", "High", "Low", "Hidden", "Narrow", "Broad", "Quiet", "Windy"]
NUMBERS = ["no", "one", "two", "three", "four", "five"]


def make(theme, seed):
    enemies, gold, stone, ropes, falseshare, escape, vault, nouns = THEMES[theme]
    rnd = random.Random(f"{theme}:{seed}")
    g = [["." for _ in range(W)] for _ in range(H)]
    step = rnd.choice([3, 3, 4])
    floors = list(range(14, 1, -step))[::-1]   # the lowest floor is the bottom row
    if floors[0] < 3:
        floors = floors[1:]
    for r in floors:
        for c in range(W):
            g[r][c] = "@" if r == 14 else ("@" if rnd.random() < stone else "#")
        if r != 14:
            for _ in range(rnd.randint(1, 2)):          # gaps to drop through
                c0 = rnd.randint(0, W - 3)
                for c in range(c0, c0 + rnd.randint(1, 2)):
                    g[r][c] = "."
            for c in range(W):
                if g[r][c] == "#" and rnd.random() < falseshare:
                    g[r][c] = "%"
    # walls of stone that close rooms, whose gold needs a dig through the floor above
    walls = {}
    for a, b in zip(floors, floors[1:]):
        walls[a] = sorted(rnd.sample(range(3, W - 3), rnd.randint(0, 2)))
        for c in walls[a]:
            for r in range(a + 1, b):
                g[r][c] = "@"
    # ladders joining each floor to the one above it, one in every room of the floor below
    for a, b in zip(floors, floors[1:]):
        edges = [-1] + walls[a] + [W]
        for lo, hi in zip(edges, edges[1:]):
            if hi - lo < 3:
                continue
            for _ in range(rnd.choice([1, 1, 2])):
                c = rnd.randint(lo + 1, hi - 1)
                for r in range(a, b):
                    g[r][c] = "H"
    # sealed rooms: in through a brick lid, gold inside, out through the brick floor below
    pockets = 0
    for _ in range(12):
        if pockets >= 2 or len(floors) < 3:
            break
        k = rnd.randrange(len(floors) - 2)
        a, b = floors[k], floors[k + 1]
        w = rnd.randint(2, 4)
        c0 = rnd.randint(0, W - w - 2)
        span = range(c0, c0 + w + 2)
        if any(g[r][c] in "H@" for r in range(a, b + 1) for c in span if r != a and r != b) or \
                any(g[r][c] == "H" for r in (a, b) for c in span):
            continue
        for r in range(a + 1, b):
            g[r][c0] = g[r][c0 + w + 1] = "@"
            for c in range(c0 + 1, c0 + w + 1):
                g[r][c] = "."
        for c in range(c0 + 1, c0 + w + 1):
            g[a][c] = g[b][c] = "#"
        g[b - 1][c0 + 1 + rnd.randrange(w)] = "$"
        pockets += 1
    # false floor is crossed hand over hand on a rope above it
    for r in floors:
        for c in range(W):
            if g[r][c] == "%" and r > 1:
                for cc in (c - 1, c, c + 1):
                    if 0 <= cc < W and g[r - 1][cc] == "." and g[r][cc] != "H":
                        g[r - 1][cc] = "-"
    # the way out at the top
    top = floors[0]
    c = rnd.randint(0, W - 1)
    mark = "^" if rnd.random() < escape else "H"
    for r in range(0, top):
        g[r][c] = mark
    if mark == "^" and g[top][c] in "#@%":
        g[top][c] = "^"
    for _ in range(ropes):
        r = rnd.choice(floors[1:]) - step + 1 if len(floors) > 1 else 1
        c0 = rnd.randint(0, W - 8)
        for c in range(c0, c0 + rnd.randint(4, 8)):
            if g[r][c] == ".":
                g[r][c] = "-"

    def standable(r, c):
        return g[r][c] == "." and r + 1 < H and g[r + 1][c] in "#@H" and (r + 1 != 14 or True)

    spots = [(r, c) for r in range(H - 1) for c in range(W) if standable(r, c)]
    rnd.shuffle(spots)
    if len(spots) < gold + enemies + 2:
        return None
    pr, pc = spots.pop()
    g[pr][pc] = "P"
    for _ in range(gold - pockets):
        r, c = spots.pop()
        g[r][c] = "$"
    far = [s for s in spots if abs(s[0] - pr) + abs(s[1] - pc) > 8]
    if len(far) < enemies:
        return None
    for r, c in far[:enemies]:
        g[r][c] = "E"
    if vault:
        goldcells = [(r, c) for r in range(H) for c in range(W) if g[r][c] == "$"]
        for r, c in goldcells[:3]:
            g[r][c] = "*"
        bricks = [(r, c) for r in range(H - 1) for c in range(W) if g[r][c] == "#" and g[r - 1][c] == "."]
        if len(bricks) < 3:
            return None
        rnd.shuffle(bricks)
        for r, c in bricks[:3]:
            g[r][c] = "&"
    if not any(ch == "." or ch in "PE" for ch in g[0]):
        return None
    name = rnd.choice(WORDS) + " " + rnd.choice(nouns)
    e = sum(row.count("E") for row in g)
    parts = []
    if e:
        parts.append(f"{NUMBERS[e].capitalize()} {'enemy' if e == 1 else 'enemies'} on the floors.")
    else:
        parts.append("No enemies here.")
    parts.append("Dig into the walled rooms for their gold.")
    if any("%" in row for row in g):
        parts.append("Some floor is false.")
    if mark == "^":
        parts.append("The ladder out comes with the last gold.")
    if vault:
        parts.append("One piece flashes, bricks hide a treasure.")
    hint = " ".join(parts)
    while len(hint) > 80:
        parts.pop(1 if len(parts) > 2 else -1)
        hint = " ".join(parts)
    return f"; {hint}\nname: {name}\n" + "".join("".join(row) + "\n" for row in g)


def escaped(text):
    lines = text.split("\n")
    g = [list(r) for r in lines[2:17]]
    cols = [c for c in range(W) if g[0][c] == "H"]
    if not cols:
        return text
    r = 0
    while r < H and g[r][cols[0]] == "H":
        g[r][cols[0]] = "^"
        r += 1
    lines[2:17] = ["".join(x) for x in g]
    k = sum(x.count("E") for x in lines[2:17])
    lines[0] = f"; {NUMBERS[k].capitalize()} {'enemy' if k == 1 else 'enemies'}. Dig into the sealed rooms: the ladder out comes last."
    return "\n".join(lines)


if __name__ == "__main__":
    text = make(sys.argv[1], int(sys.argv[2]))
    if text is None:
        sys.exit(1)
    if "--escape" in sys.argv[4:]:
        text = escaped(text)
    with open(sys.argv[3], "w") as f:
        f.write(text)
