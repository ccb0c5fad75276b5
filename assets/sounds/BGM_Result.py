"""Result music: short and bright. 150 BPM, 8 bars (12.8 s) in C major: bell arpeggios, a light
beat and a bell tune that ends on G, leading back into C."""

from seq import Song
from instruments import bell, pluck, softbass, kick, shaker, pad

BPM, BARS = 150, 8
CHORDS = [("C4", "E4", "G4"), ("F4", "A4", "C5"), ("G4", "B4", "D5"), ("C4", "E4", "G4"),
          ("A3", "C4", "E4"), ("F3", "A3", "C4"), ("G3", "B3", "D4"), ("G3", "B3", "D4")]
ROOTS = ["C2", "F2", "G2", "C2", "A1", "F1", "G1", "G1"]
TUNE = [[(0, 1, "E5"), (1, 1, "G5"), (2, 2, "C6")],
        [(0, 1, "A5"), (1, 1, "F5"), (2, 2, "C5")],
        [(0, 1, "B5"), (1, 1, "D6"), (2, 1, "B5"), (3, 1, "G5")],
        [(0, 3, "C6")],
        [(0, 1, "C6"), (1, 1, "B5"), (2, 2, "A5")],
        [(0, 1, "A5"), (1, 1, "G5"), (2, 2, "F5")],
        [(0, 1, "G5"), (1, 1, "A5"), (2, 1, "B5"), (3, 1, "D6")],
        [(0, 2, "B5"), (2, 2, "G5")]]


def up(p, n):
    return p[:-1] + str(int(p[-1]) + n)


def make(work, out):
    song = Song(work, BPM, BARS * 4)
    song.voice(kick, [(bar * 4 + b, 0.5, 0) for bar in range(BARS) for b in (0, 2)], volume=0.7)
    song.voice(shaker, [(b * 0.5, 0.5, 0, 0 if b % 2 else -4) for b in range(BARS * 8)], volume=0.35, pan=0.3)
    song.voice(softbass, [(bar * 4 + h * 2, 2, ROOTS[bar]) for bar in range(BARS) for h in range(2)], volume=0.75, release=0.5)
    song.voice(pad, [(bar * 4, 4, CHORDS[bar]) for bar in range(BARS)], volume=0.3, release=1)
    arp = []
    for bar in range(BARS):
        tones = [up(t, 1) for t in CHORDS[bar]]
        arp += [(bar * 4 + i * 0.5, 0.5, tones[[0, 1, 2, 1][i % 4]], 0 if i % 2 == 0 else -4) for i in range(8)]
    song.voice(pluck, arp, volume=0.4, pan=-0.3, release=1)
    song.voice(bell, [(bar * 4 + s, l, p) for bar in range(BARS) for s, l, p in TUNE[bar]], volume=0.5, pan=0.1, release=1.5)
    song.render(out, ["reverb", 40, 50, 70, 100, 10, -4])
