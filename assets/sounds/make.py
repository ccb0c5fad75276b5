"""Renders every sound from its recipe, balances the levels and encodes MP3 with lame.

Usage: make.py ASSETS_DIR RESOURCES_DIR [name ...]
"""

import importlib
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import audiotools  # noqa: E402
import seq  # noqa: E402

# Loudness targets in LUFS. Music is measured over the whole loop (the in-game track a little
# louder, the title calmer). Effects are measured by their loudest 400 ms, which reads a short
# sound low: the 110 ms click at -21.5 is about -16 over its own length. So the click and the crash
# sit level with the music, and the jump, heard at every tap, a little below it.
TARGETS = {
    "BGM_Title": ("integrated", -19.0),
    "BGM_InGame": ("integrated", -17.0),
    "BGM_Result": ("integrated", -18.0),
    "SE_Enter": ("momentary", -21.5),
    "SE_Jump": ("momentary", -17.5),
    "SE_Miss": ("momentary", -17.5),
}
PEAK_CEILING = -1.0  # dBFS; an MP3 overshoots its source a little


def encode(wav, mp3, music):
    args = ["lame", "--quiet", "--noreplaygain", "-q", "2"]
    args += ["-b", "128"] if music else ["-b", "96", "-m", "m"]
    subprocess.run(args + [wav, mp3], check=True)


def main():
    assets, resources = sys.argv[1], sys.argv[2]
    only = set(sys.argv[3:])
    with open(os.path.join(assets, "manifest.json"), encoding="utf-8") as f:
        sounds = json.load(f)["sounds"]
    tmp = tempfile.mkdtemp(prefix="sounds-")
    work = seq.Work(os.path.join(tmp, "work"))
    for target, spec in sounds.items():
        name = os.path.splitext(os.path.basename(target))[0]
        if only and name not in only:
            continue
        recipe = importlib.import_module(os.path.splitext(os.path.basename(spec["recipe"]))[0])
        raw = os.path.join(tmp, name + ".raw.wav")
        recipe.make(work, raw)
        kind, goal = TARGETS[name]
        integrated, momentary, peak = audiotools.loudness(raw, 0 if spec["loop"] else 0.5)
        level = integrated if kind == "integrated" else momentary
        gain = min(goal - level, PEAK_CEILING - peak)
        final = os.path.join(tmp, name + ".wav")
        out = os.path.join(resources, target)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        for _ in range(2):  # the encoder shifts the level a little: measure the MP3, correct once
            seq.sox(raw, "-b", 16, final, "gain", "%.2f" % gain)
            encode(final, out, spec["loop"])
            i2, m2, p2 = audiotools.loudness(out, 0 if spec["loop"] else 0.5)
            error = goal - (i2 if kind == "integrated" else m2)
            if abs(error) < 0.15 or p2 + error > PEAK_CEILING + 0.3:
                break
            gain += error
        print("%-11s %6.2f s  %s %.1f LUFS (goal %.1f), momentary max %.1f, peak %.1f dBFS, %d bytes"
              % (name, os.path.getsize(final) / 2.0 / 44100 / (2 if spec["loop"] else 1),
                 kind, i2 if kind == "integrated" else m2, goal, m2, p2, os.path.getsize(out)))
    shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
