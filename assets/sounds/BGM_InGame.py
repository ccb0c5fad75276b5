"""In-game music: driving. 140 BPM, 16 bars (27.43 s) in A minor (Am F C G): four-on-the-floor
kick, off-beat hats, a pulsing bass and a sixteenth arpeggio throughout; a lead tune in the second
half that lands on G, which turns back into the Am of bar one."""

from seq import Song
from instruments import drivebass, pluck, lead, pad, kick, snare, hat

BPM, BARS = 140, 16
CHORDS = [("A3", "C4", "E4"), ("F3", "A3", "C4"), ("C4", "E4", "G4"), ("G3", "B3", "D4")]
ROOTS = ["A1", "F1", "C2", "G1"]
TUNE = [[(0, 1, "E5"), (1, 0.5, "D5"), (1.5, 0.5, "C5"), (2, 1, "A4"), (3, 1, "C5")],
        [(0, 1.5, "F5"), (1.5, 0.5, "E5"), (2, 1, "C5"), (3, 1, "A4")],
        [(0, 1, "G5"), (1, 0.5, "E5"), (1.5, 0.5, "D5"), (2, 2, "C5")],
        [(0, 1, "B4"), (1, 1, "D5"), (2, 1.5, "G5"), (3.5, 0.5, "E5")],
        [(0, 1, "A5"), (1, 0.5, "G5"), (1.5, 0.5, "E5"), (2, 1, "C5"), (3, 1, "E5")],
        [(0, 1.5, "F5"), (1.5, 0.5, "A5"), (2, 1, "G5"), (3, 1, "F5")],
        [(0, 1, "E5"), (1, 1, "G5"), (2, 1, "C6"), (3, 1, "B5")],
        [(0, 2, "B5"), (2, 1, "G5"), (3, 1, "D5")]]
ARP = [0, 1, 2, 1, 0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1]


def up(p, n):
    return p[:-1] + str(int(p[-1]) + n)


def make(work, out):
    song = Song(work, BPM, BARS * 4)
    beats = BARS * 4
    song.voice(kick, [(b, 0.5, 0) for b in range(beats)], volume=0.9)
    song.voice(snare, [(b, 0.5, 0, -2) for b in range(beats) if b % 2 == 1], volume=0.45)
    song.voice(hat, [(b + 0.5, 0.25, 0, 0 if b % 2 else -3) for b in range(beats)], volume=0.5, pan=0.3)
    bass = []
    for bar in range(BARS):
        root = ROOTS[bar % 4]
        for i in range(8):
            bass.append((bar * 4 + i * 0.5, 0.5, up(root, 1) if i in (2, 6) else root, 0 if i % 2 == 0 else -3))
    song.voice(drivebass, bass, volume=0.7, release=0.1)
    arp = []
    for bar in range(BARS):
        tones = [up(t, 1) for t in CHORDS[bar % 4]] + [up(CHORDS[bar % 4][0], 2)]
        arp += [(bar * 4 + i * 0.25, 0.25, tones[ARP[i]], 0 if i % 4 == 0 else -4) for i in range(16)]
    song.voice(pluck, arp, volume=0.38, pan=-0.35, release=0.75)
    song.voice(pad, [(bar * 4, 4, CHORDS[bar % 4]) for bar in range(BARS)], volume=0.3, release=1)
    song.voice(lead, [((8 + i) * 4 + s, l, p, -2) for i in range(8) for s, l, p in TUNE[i]], volume=0.32, pan=0.15, release=0.25)
    song.render(out, ["reverb", 30, 50, 60, 80, 0, -6])
