"""Jump: short and soft, an upward 'fwip' that is loud from its first millisecond (it answers a
tap, so there is no silence at its head), 150 ms."""

from seq import sox


def make(work, out):
    sox("-r", 44100, "-c", 2, "-n", "-c", 1, "-b", 16, out, "synth", 0.15, "sine", "420:980", "triangle", "840:1960",
        "remix", "1v0.8,2v0.2", "lowpass", 3000, "fade", "h", 0.002, 0.15, 0.13)
