"""Button click: a bright, quick two-part pop (a falling blip over a tiny tick), 90 ms."""

from seq import sox


def make(work, out):
    blip, tick = work.path("enter", "blip"), work.path("enter", "tick")
    sox("-r", 44100, "-c", 2, "-n", "-c", 1, "-b", 16, blip, "synth", 0.09, "sine", "1500:760", "sine", "3000:1520",
        "remix", "-", "fade", "l", 0.001, 0.09, 0.085)
    sox("-r", 44100, "-c", 1, "-n", "-b", 16, tick, "synth", 0.012, "whitenoise", "highpass", 2500,
        "fade", "l", 0, 0.012, 0.011, "pad", 0, 0.078)
    sox("-m", blip, "-v", 0.4, tick, out)
