"""A tiny sequencer on top of sox: instruments are sox synth recipes, voices are lists of notes
on a beat grid, and a song is rendered voice by voice (sox concatenation), then mixed (sox -m).

Everything is counted in samples at 44.1 kHz, so a loop is exactly as long as its bars and joins
itself without a gap. Tails that would cross the loop's end (reverb, echo) are rendered from three
copies of the loop and the middle one is kept, so the end flows into the start.
"""

import hashlib
import os
import subprocess

RATE = 44100
NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def freq(name):
    """'A4' -> 440.0; sharps as 'C#4', flats as 'Bb3'."""
    letter, rest = name[0], name[1:]
    semis = NOTE_NAMES[letter]
    while rest and rest[0] in "#b":
        semis += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    midi = 12 * (int(rest) + 1) + semis
    return 440.0 * 2 ** ((midi - 69) / 12.0)


def sox(*args):
    # -R: fixed seeds for noise, plucks and dither, so a rebuild gives the same files
    subprocess.run(["sox", "-V1", "-R"] + [str(a) for a in args], check=True)


class Work:
    """A scratch folder that caches rendered notes by recipe."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)

    def path(self, *key):
        digest = hashlib.sha1(repr(key).encode()).hexdigest()[:16]
        return os.path.join(self.folder, digest + ".wav")

    def silence(self, samples):
        out = self.path("silence", samples)
        if not os.path.exists(out):
            sox("-r", RATE, "-c", 1, "-n", "-b", 16, out, "trim", 0, "%ds" % samples)
        return out

    def note(self, instrument, pitch, samples, gain_db=0.0):
        """Renders one note (or chord: a tuple of pitches) of exactly `samples` samples. The
        instrument, called with the frequencies and the length in seconds, returns the sox synth
        tones (one per channel, mixed down) and the effects that shape it."""
        out = self.path("note", instrument.__name__, pitch, samples, gain_db)
        if not os.path.exists(out):
            pitches = pitch if isinstance(pitch, tuple) else (pitch,)
            freqs = [freq(p) if isinstance(p, str) else float(p) for p in pitches]
            tones, effects = instrument(freqs, samples / RATE)
            words = [w for tone in tones for w in tone]
            sox("-r", RATE, "-c", len(tones), "-n", "-c", 1, "-b", 16, out,
                "synth", "%ds" % samples, *words, *(["remix", "-"] if len(tones) > 1 else []),
                *effects, "gain", gain_db,
                # a guard on top of the instrument's own envelope: silent at both ends
                "trim", 0, "%ds" % samples, "fade", "t", "0.002", "%ds" % samples, "0.004")
        return out


class Song:
    def __init__(self, work, bpm, beats, channels=2):
        spb = RATE * 60.0 / bpm
        if abs(spb * 4 - round(spb * 4)) > 1e-9:
            raise ValueError("pick a tempo whose sixteenth is a whole number of samples")
        self.work, self.spb, self.beats, self.channels = work, spb, beats, channels
        self.total = int(round(spb * beats))
        self.voices = []  # (wav path, volume, pan -1..1)

    def samples(self, beats):
        return int(round(beats * self.spb))

    def voice(self, instrument, notes, volume=1.0, pan=0.0, release=0.0):
        """notes: (start beat, length in beats, pitch or chord tuple[, gain dB]).

        Each note sounds for its length plus `release` beats; notes that then overlap go to
        parallel lanes, and whatever rings past the loop's end is folded back onto its start, so
        the loop's last notes ring into its first ones as they would in a repeat."""
        lanes = []  # each: [cursor, parts]
        for start, length, pitch, *gain in sorted(notes, key=lambda n: n[0]):
            s, e = self.samples(start), self.samples(start + length + release)
            if s >= self.total:
                raise ValueError("note at beat %g starts after the end of the loop" % start)
            lane = next((l for l in lanes if l[0] <= s), None)
            if lane is None:
                lane = [0, []]
                lanes.append(lane)
            if s > lane[0]:
                lane[1].append(self.work.silence(s - lane[0]))
            lane[1].append(self.work.note(instrument, pitch, e - s, gain[0] if gain else 0.0))
            lane[0] = e
        for cursor, parts in lanes:
            if cursor < self.total:
                parts.append(self.work.silence(self.total - cursor))
            self.voices.append((self._fold(self._join(parts)), volume, pan))

    def _join(self, parts):
        out = self.work.path("join", tuple(parts))
        if not os.path.exists(out):
            # in chunks, to keep command lines short
            chunks = []
            for i in range(0, len(parts), 200):
                group = parts[i:i + 200]
                piece = group[0] if len(group) == 1 else self.work.path("chunk", tuple(group))
                if len(group) > 1 and not os.path.exists(piece):
                    sox(*group, piece)
                chunks.append(piece)
            sox(*chunks, out) if len(chunks) > 1 else sox(chunks[0], out)
        return out

    def _fold(self, path):
        """Cuts a lane to the loop's length, mixing what rings past the end into the start."""
        length = int(subprocess.run(["soxi", "-s", path], capture_output=True, text=True,
                                    check=True).stdout)
        if length == self.total:
            return path
        out = self.work.path("fold", path)
        head, tail = self.work.path("head", path), self.work.path("tail", path)
        sox(path, head, "trim", 0, "%ds" % self.total)
        sox(path, tail, "trim", "%ds" % self.total, "pad", 0, "%ds" % (2 * self.total - length))
        sox("-m", "-v", 1, head, "-v", 1, tail, out)
        return out

    def render(self, out, tail_effects=()):
        """Mixes the voices (panned) and applies `tail_effects` (sox effect words) across the loop
        seam. Writes a 24-bit WAV of exactly `self.total` samples."""
        panned = []
        for path, volume, pan in self.voices:
            p = self.work.path("pan", path, volume, pan, self.channels)
            if not os.path.exists(p):
                if self.channels == 1:
                    sox("-v", volume, path, p)
                else:
                    left, right = volume * min(1.0, 1.0 - pan), volume * min(1.0, 1.0 + pan)
                    sox(path, "-c", 2, p, "remix", "1v%.4f" % left, "1v%.4f" % right)
            panned.append(p)
        mix = self.work.path("mix", tuple(panned))
        # 24-bit between steps: the mix is scaled down by the number of lanes
        if len(panned) == 1:
            sox(panned[0], "-b", 24, mix)
        else:
            sox("-m", *panned, "-b", 24, mix)
        triple = self.work.path("triple", mix)
        sox(mix, mix, mix, triple)
        wet = self.work.path("wet", triple, tuple(tail_effects))
        sox(triple, "-b", 24, wet, *tail_effects)
        sox(wet, "-b", 24, out, "trim", "%ds" % self.total, "%ds" % self.total)
