"""Instruments for seq.Song: each takes the note's frequencies and length in seconds and returns
(sox synth tones, one per channel, and the sox effects that shape the note)."""


def _short(d, frac, cap):
    return min(cap, d * frac)


def pad(fs, d):
    """Soft chord: sines with their octaves a touch detuned, slow swell and release."""
    tones = [["sine", f] for f in fs] + [["triangle", f * 2.004] for f in fs]
    return tones, ["lowpass", 1800, "fade", "h", _short(d, 0.3, 0.5), d, _short(d, 0.4, 0.9)]


def pluck(fs, d):
    tones = [["pluck", f] for f in fs]
    return tones, ["lowpass", 3500, "fade", "l", 0, d, d * 0.9]


def bell(fs, d):
    """Bright glassy note: fundamental and octave, quick bloom, long-ish decay."""
    tones = [["sine", f] for f in fs] + [["sine", f * 2.0] for f in fs] + [["triangle", f * 3.0] for f in fs]
    return tones, ["fade", "l", 0.004, d, d * 0.96]


def softbass(fs, d):
    tones = [["sine", f] for f in fs] + [["triangle", f] for f in fs]
    return tones, ["lowpass", 500, "fade", "h", 0.02, d, _short(d, 0.3, 0.15)]


def drivebass(fs, d):
    """Punchy, filtered square: the in-game pulse."""
    tones = [["square", f] for f in fs] + [["sawtooth", f * 1.003] for f in fs]
    return tones, ["lowpass", 700, "lowpass", 900, "fade", "l", 0.003, d, d * 0.7]


def lead(fs, d):
    tones = [["square", f] for f in fs] + [["sawtooth", f * 1.006] for f in fs]
    return tones, ["lowpass", 2600, "lowpass", 3200, "fade", "t", 0.01, d, _short(d, 0.3, 0.08)]


def kick(fs, d):
    return [["sine", "160:42"]], ["fade", "l", 0, d, d * 0.97, "gain", 4]


def snare(fs, d):
    return [["whitenoise"], ["sine", 185]], ["highpass", 250, "lowpass", 7000, "fade", "l", 0, d, d * 0.97]


def hat(fs, d):
    return [["whitenoise"]], ["highpass", 7500, "fade", "l", 0, d, d * 0.97, "gain", -5]


def shaker(fs, d):
    return [["pinknoise"]], ["highpass", 5000, "fade", "h", d * 0.3, d, d * 0.6, "gain", -6]
