"""The crash: a low thud, a burst of rough noise and a falling buzz, about 0.7 s."""

from seq import sox


def make(work, out):
    thud, noise, buzz = (work.path("miss", k) for k in ("thud", "noise", "buzz"))
    sox("-r", 44100, "-c", 1, "-n", "-b", 16, thud, "synth", 0.45, "sine", "140:36",
        "fade", "l", 0, 0.45, 0.43, "pad", 0, 0.25)
    sox("-r", 44100, "-c", 1, "-n", "-b", 16, noise, "synth", 0.7, "brownnoise", "lowpass", 2200,
        "overdrive", 8, "fade", "l", 0, 0.7, 0.68)
    sox("-r", 44100, "-c", 1, "-n", "-b", 16, buzz, "synth", 0.6, "square", "320:80",
        "lowpass", 1400, "fade", "l", 0.003, 0.6, 0.55, "pad", 0, 0.1)
    mixed = work.path("miss", "mixed")
    sox("-m", "-v", 1.0, thud, "-v", 0.8, noise, "-v", 0.35, buzz, mixed)
    # a little denser, so the crash is loud without a taller peak
    sox(mixed, out, "compand", "0.002,0.15", "6:-70,-70,-30,-18,-12,-8,0,-4", "0", "-90", "0.002")
