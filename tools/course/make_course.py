#!/usr/bin/env python3
"""Writes the game's course, Resources/data/ring_levels.tmx, and its level table,
Resources/data/ring_levels.csv.

Pieces are drawn here in design points with y up, as the game sees them; the TMX holds art-canvas
pixels (twice the points) with y as the game reads it. Tiled draws y downwards, so in the editor a
piece that climbs in the game is shown going down.

Every piece starts at (0, 0), begins and ends with a level run on the centre line (so the ring
meets the same wire around every joint, whatever piece came before) and is a whole number of
scroll steps long (2 points, one frame at 60 fps). Descents stay within what a tap can follow at
the widest pulse of the wire (slope 0.36 at most); climbs may be steep, since fast tapping climbs
up to 1.7 points per point.

    python3 tools/course/make_course.py [output folder]    # default: Resources/data
"""
import math
import os
import sys

# The level run at both ends of a piece: longer than the reach of the ring's collision circles
# (radius 8 plus half of the widest wire, 15) on either side of the ring.
LEAD = 30
STEP = 2  # points the wire scrolls per frame


class Piece:
    def __init__(self, name, body, scale=0.0, blink=0.0, lead_in=True):
        self.name = name
        self.scale = scale
        self.blink = blink
        self.points = self._close(body, LEAD if lead_in else 0)

    @staticmethod
    def _close(body, lead):
        pts = [(0, 0), (lead, 0)] if lead else [(0, 0)]
        for x, y in body:
            pts.append((round(x + lead, 1), round(y, 1) + 0.0))
        if pts[-1][1] != 0:
            raise ValueError("a piece must come back to the centre line")
        end = pts[-1][0] + LEAD
        end += (-end) % STEP
        pts.append((end, 0))
        out = []
        for p in pts:
            p = (round(p[0], 1), round(p[1], 1))
            if out and p == out[-1]:
                continue
            if out and p[0] < out[-1][0]:
                raise ValueError("x must not go backwards")
            if len(out) >= 2 and out[-1][1] == p[1] == out[-2][1]:
                out[-1] = p  # one bar for a level run
                continue
            out.append(p)
        return out


def moves(*steps, start=(0, 0)):
    """Relative moves (dx, dy) from start; returns the absolute points after start."""
    x, y = start
    pts = []
    for dx, dy in steps:
        x += dx
        y += dy
        pts.append((x, y))
    return pts


def hill(height, length, samples=8, x0=0):
    """A cosine hill (or dip, for a negative height) from the centre line back to it."""
    pts = []
    for i in range(1, samples + 1):
        t = i / samples
        pts.append((x0 + length * t, height * 0.5 * (1 - math.cos(2 * math.pi * t))))
    return pts


def hills(height, length, count, samples=8):
    pts = []
    for i in range(count):
        pts += hill(height, length, samples, x0=i * length)
    return pts


def wave(amplitude, length, samples=16):
    """One full sine period: up first for a positive amplitude."""
    return [(length * i / samples, amplitude * math.sin(2 * math.pi * i / samples)) for i in range(1, samples + 1)]


def repeat(steps, count):
    return list(steps) * count


def settle(points, run=40):
    """A level run before points that open downwards: a ring that has just tapped as it reaches
    the piece finishes its hop before the wire falls away from it."""
    return [(run, 0)] + [(x + run, y) for x, y in points]


def start_piece(top=20, steps=4, ripple=120, height=6, tail=2):
    """The run opens with a jump from the middle of the screen (the ring stands at x 160) that
    goes higher than a level wire leaves room for: the wire rises to meet the ring at the top of
    it, then comes back down in short ripples, whose beat suits the hop, while the player finds it."""
    body = [(160, 0), (200, top), (260, top)]
    x, y = 260, top
    for i in range(steps + tail):
        drop = top / steps if i < steps else 0
        for k in range(1, 9):
            t = k / 8
            body.append((x + ripple * t, y - drop * t + height * 0.5 * (1 - math.cos(2 * math.pi * t))))
        x, y = x + ripple, max(0.0, y - drop)
    body[-1] = (body[-1][0], 0)
    return body


START = Piece("start", start_piece(), lead_in=False)

def waves(amplitude, length, count, samples=12):
    pts = []
    for i in range(count):
        pts += [(x + i * length, y) for x, y in wave(amplitude, length, samples)]
    return pts


def then(first, second):
    """Two runs of points, the second drawn from where the first ends."""
    x0 = first[-1][0]
    return first + [(x + x0, y) for x, y in second]


# Short ripples and bumps, 100 to 130 points long, whose beat suits the ring's hop (a hop takes
# about 94 points of wire): they leave a tap more room than a level wire does. This is what a new
# player meets for the first half minute, so nothing here is long or slow.
LEVEL1 = [
    Piece("ripples", hills(6, 120, 3)),
    Piece("low ripples", hills(4, 100, 4), scale=0.05),
    Piece("quick bumps", hills(8, 110, 4), scale=0.05),
    Piece("dips", hills(-8, 120, 3), scale=0.05),
    Piece("bumps", hills(14, 120, 4), scale=0.05),
    Piece("small and tall", then(hills(6, 100, 2), hills(12, 120, 2)), scale=0.1),
    Piece("tall bumps", hills(16, 120, 3), scale=0.1),
    Piece("hill and dip", then(hills(10, 120, 2), hills(-10, 120, 2)), scale=0.1),
    Piece("deep dips", hills(-12, 120, 3), scale=0.1),
    Piece("rollers", hills(14, 130, 3), scale=0.1),
    Piece("ripple waves", waves(10, 120, 4), scale=0.1),
]

# Longer waves and steps that break the hop's beat, which is what makes these harder; the first
# four are the gentlest, and they are where a player first sees the wire blink: often, on a wire
# that is easy to follow from memory. Long descents stay at 0.2 from here on (0.22 in level 3): at
# the widest pulse a steady descent of 0.3 cannot be followed at all, and one of 0.25 leaves a
# window of a frame or two.
LEVEL2 = [
    Piece("hill pair", hills(18, 160, 2), scale=0.05, blink=0.45),
    Piece("wave pair", waves(16, 200, 2), scale=0.05, blink=0.45),
    Piece("swell and ripples", then(hill(24, 160), hills(10, 120, 2)), scale=0.05, blink=0.45),
    Piece("slow waves", waves(8, 300, 2), scale=0.1, blink=0.3),
    Piece("long swell", hill(32, 480, 10), scale=0.1, blink=0.03),
    Piece("terraces", moves((40, 12), (40, 0), (40, 12), (60, 0), (160, -24)), scale=0.1, blink=0.03),
    Piece("saw", moves(*repeat([(50, 24), (150, -24)], 2)), scale=0.15, blink=0.03),
    Piece("rolling hills", hills(18, 290, 3), scale=0.15, blink=0.05),
    Piece("stairs down", settle(moves(*repeat([(60, -12), (30, 0)], 3), (60, 36))), scale=0.1, blink=0.03),
    Piece("twin peaks", moves(*repeat([(50, 26), (160, -26)], 2)), scale=0.15, blink=0.05),
    Piece("tall ripples", hills(24, 240, 3), scale=0.1, blink=0.03),
    Piece("slow hills", hills(14, 300, 3), scale=0.15, blink=0.05),
    Piece("wide waves", waves(16, 400, 2), scale=0.1, blink=0.05),
]

# Steep climbs that take fast tapping, short steep drops, sharp turns at the top and the bottom,
# and long slow curves.
LEVEL3 = [
    Piece("pit", settle(moves((180, -36), (60, 0), (60, 36))), scale=0.15, blink=0.1),
    Piece("stairs up", moves(*repeat([(20, 12), (30, 0)], 3), (180, -36)), scale=0.15, blink=0.1),
    Piece("deep valley", settle(hill(-40, 640, 10)), scale=0.15, blink=0.1),
    Piece("tall hill", hill(44, 700, 10), scale=0.15, blink=0.1),
    Piece("zigzag", moves(*repeat([(30, 30), (136, -30)], 3)), scale=0.2, blink=0.15),
    Piece("narrow peaks", moves(*repeat([(32, 36), (164, -36)], 2)), scale=0.2, blink=0.15),
    Piece("jagged", moves(*repeat([(16, 16), (16, -8)], 5), (182, -40)), scale=0.2, blink=0.15),
    Piece("narrow valleys", settle(moves(*repeat([(164, -36), (36, 36)], 2))), scale=0.2, blink=0.15),
    Piece("storm", hills(24, 340, 3), scale=0.2, blink=0.15),
    Piece("serpent", wave(34, 970, 20), scale=0.2, blink=0.2),
    Piece("spike", moves((50, 60), (272, -60)), scale=0.2, blink=0.2),
    Piece("s-curve", wave(28, 880), scale=0.2, blink=0.15),
    Piece("plateau", moves((60, 40), (120, 0), (200, -40)), scale=0.2, blink=0.15),
    Piece("dive with kicks", settle(moves(*repeat([(120, -26), (16, 8)], 3), (60, 54))), scale=0.2, blink=0.2),
    Piece("climb and slide", moves((100, 60), (40, 0), (300, -60)), scale=0.2, blink=0.2),
    Piece("drop and climb", settle(moves((300, -60), (30, 0), (90, 60))), scale=0.2, blink=0.2),
    Piece("tower", moves((60, 70), (40, 0), (318, -70)), scale=0.25, blink=0.2),
    Piece("zigzag climb", moves(*repeat([(30, 36), (24, -12)], 3), (328, -72)), scale=0.25, blink=0.2),
    Piece("steep steps", moves(*repeat([(16, 20), (24, 0)], 4), (364, -80)), scale=0.25, blink=0.2),
    Piece("drop to a wall", settle(moves((360, -80), (110, 80))), scale=0.25, blink=0.2),
]

MAP_PROPERTIES = [
    # name, type, value
    ("BlinkCanSee", "float", 1.6),   # seconds shown while the blink value rises
    ("BlinkCount", "int", 2),        # flashes at each turn of the blink: 2 per second
    ("BlinkDelay", "float", 0.6),    # seconds hidden while it falls
    ("BlinkTime", "float", 1),       # seconds of flashing at each turn
    ("DefaultLineWidth", "float", 20),
    ("MaxScale", "float", 1.5),
    ("MinScale", "float", 0.5),
    ("ScaleDelay", "float", 0.2),
    ("ScaleDownTime", "float", 1.2),
    ("ScaleUpTime", "float", 1.2),
]

# Distance in metres (2 per second of running) and the three groups' weights from there on.
LEVEL_TABLE = [
    (0, 100, 0, 0),
    (60, 90, 10, 0),
    (120, 75, 25, 0),
    (180, 60, 35, 5),
    (260, 45, 40, 15),
    (360, 35, 40, 25),
    (500, 25, 40, 35),
    (700, 15, 40, 45),
    (950, 10, 35, 55),
]


def number(v):
    if isinstance(v, float) and v.is_integer():
        v = int(v)
    return repr(v) if isinstance(v, float) else str(v)


def px(v):
    return number(round(v * 2, 2))


def write_tmx(path):
    groups = [("start", [START]), ("level1", LEVEL1), ("level2", LEVEL2), ("level3", LEVEL3)]
    width_px = max(p.points[-1][0] for _, ps in groups for p in ps) * 2 + 128
    rows = sum(len(ps) for _, ps in groups)
    row_px = 320
    width = int(math.ceil(width_px / 32))
    height = int(math.ceil((rows * row_px + 320) / 32))
    lines = ['<?xml version="1.0" encoding="UTF-8"?>']
    next_id = rows + 1
    lines.append(f'<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" '
                 f'width="{width}" height="{height}" tilewidth="32" tileheight="32" infinite="0" '
                 f'nextlayerid="{len(groups) + 1}" nextobjectid="{next_id}">')
    lines.append(' <properties>')
    for name, kind, value in MAP_PROPERTIES:
        lines.append(f'  <property name="{name}" type="{kind}" value="{number(value)}"/>')
    lines.append(' </properties>')
    obj_id = 1
    row = 0
    for gid, (group, pieces) in enumerate(groups, start=1):
        lines.append(f' <objectgroup id="{gid}" name="{group}">')
        for p in pieces:
            # Rows in the editor; the game ignores where an object stands.
            y = 160 + row * row_px
            lines.append(f'  <object id="{obj_id}" name="{p.name}" x="64" y="{y}">')
            if group != "start" and (p.scale or p.blink):
                lines.append('   <properties>')
                if p.blink:
                    lines.append(f'    <property name="blink" type="float" value="{number(p.blink)}"/>')
                if p.scale:
                    lines.append(f'    <property name="scale" type="float" value="{number(p.scale)}"/>')
                lines.append('   </properties>')
            pts = " ".join(f"{px(x)},{px(y)}" for x, y in p.points)
            lines.append(f'   <polyline points="{pts}"/>')
            lines.append('  </object>')
            obj_id += 1
            row += 1
        lines.append(' </objectgroup>')
    lines.append('</map>')
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def write_csv(path):
    labels = ["distance", "level1", "level2", "level3"]
    with open(path, "w", newline="\n") as f:
        for i, label in enumerate(labels):
            f.write(",".join([label] + [number(row[i]) for row in LEVEL_TABLE]) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "Resources", "data")
    os.makedirs(out, exist_ok=True)
    write_tmx(os.path.join(out, "ring_levels.tmx"))
    write_csv(os.path.join(out, "ring_levels.csv"))


if __name__ == "__main__":
    main()
