"""Title music: calm. 90 BPM, 8 bars of 4/4 (21.33 s): soft pad, gentle plucked arpeggio, a
bell tune that ends on the dominant and so leads back into its own start."""

from seq import Song
from instruments import pad, pluck, bell, softbass

BPM, BARS = 90, 8
CHORDS = [("C4", "E4", "G4", "B4"), ("A3", "C4", "E4", "G4"), ("F3", "A3", "C4", "E4"), ("G3", "B3", "D4", "E4"),
          ("C4", "E4", "G4", "B4"), ("E3", "G3", "B3", "D4"), ("F3", "A3", "C4", "E4"), ("G3", "B3", "D4", "F4")]
ROOTS = ["C2", "A1", "F1", "G1", "C2", "E2", "F1", "G1"]
TUNE = [[(0, 1.5, "E5"), (1.5, 0.5, "D5"), (2, 2, "C5")],
        [(0, 1, "E5"), (1, 1, "G5"), (2, 2, "A5")],
        [(0, 1.5, "A5"), (1.5, 0.5, "G5"), (2, 2, "E5")],
        [(0, 3, "D5")],
        [(0, 1.5, "E5"), (1.5, 0.5, "D5"), (2, 2, "C5")],
        [(0, 1, "B4"), (1, 1, "D5"), (2, 2, "G5")],
        [(0, 1, "A5"), (1, 1, "G5"), (2, 1, "F5"), (3, 1, "E5")],
        [(0, 3, "D5")]]
ARP = [0, 2, 1, 3, 2, 1, 3, 2]


def make(work, out):
    song = Song(work, BPM, BARS * 4)
    song.voice(pad, [(b * 4, 4, CHORDS[b]) for b in range(BARS)], volume=0.55, release=1.5)
    song.voice(softbass, [(b * 4 + h * 2, 2, ROOTS[b], -1 * h) for b in range(BARS) for h in range(2)],
               volume=0.8, release=0.5)
    arp = []
    for b in range(BARS):
        tones = [t[:-1] + str(int(t[-1]) + 1) for t in CHORDS[b]]
        arp += [(b * 4 + i * 0.5, 0.5, tones[ARP[i]], -3 if i % 2 else 0) for i in range(8)]
    song.voice(pluck, arp, volume=0.45, pan=0.35, release=1.5)
    song.voice(bell, [(b * 4 + s, l, p) for b in range(BARS) for s, l, p in TUNE[b]], volume=0.5, pan=-0.2, release=2)
    song.render(out, ["reverb", 60, 50, 90, 100, 20, -2])
