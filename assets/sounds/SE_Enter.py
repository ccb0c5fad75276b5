"""Button click: a bright, quick two-part pop (a falling blip over a tiny tick), 110 ms, with its
tail brought up by a compander so that it is heard without a harsh peak."""

from seq import sox


def make(work, out):
    blip, tick = work.path("enter", "blip"), work.path("enter", "tick")
    sox("-r", 44100, "-c", 2, "-n", "-c", 1, "-b", 16, blip, "synth", 0.11, "sine", "1400:720", "sine", "2800:1440",
        "remix", "-", "fade", "l", 0.001, 0.11, 0.1)
    sox("-r", 44100, "-c", 1, "-n", "-b", 16, tick, "synth", 0.012, "whitenoise", "highpass", 2500,
        "fade", "l", 0, 0.012, 0.011, "pad", 0, 0.098)
    mixed = work.path("enter", "mixed")
    sox("-m", blip, "-v", 0.4, tick, mixed)
    sox(mixed, out, "compand", "0.001,0.04", "6:-70,-70,-30,-18,-12,-8,0,-4", "0", "-90", "0.001")
