"""Checks Resources/ against assets/manifest.json and the rules the game's code relies on.

Usage: check.py ASSETS_DIR RESOURCES_DIR        (exit status 1 and one line per fault on failure)
Needs Debian's python3-pil, librsvg2-bin, ffmpeg and mpg123 (mpg123 is optional).
"""

import json
import math
import os
import plistlib
import re
import shutil
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops, ImageFont

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sounds"))
import audiotools  # noqa: E402

faults = []
passed = []


def check(ok, what):
    (passed if ok else faults).append(what)
    return ok


def rect(text):
    return [int(float(v)) for v in re.findall(r"-?[0-9.]+", text)]


def check_sheets(manifest, res, scale):
    frames = {}
    for sheet in manifest["sheets"]:
        path = os.path.join(res, sheet["plist"])
        if not check(os.path.exists(path), "%s exists" % sheet["plist"]):
            continue
        with open(path, "rb") as f:
            data = plistlib.load(f)
        meta = data.get("metadata", {})
        check(meta.get("format") == 2, "%s is format 2" % sheet["plist"])
        check(meta.get("textureFileName") == sheet["texture"],
              "%s names its texture %s" % (sheet["plist"], sheet["texture"]))
        tex_path = os.path.join(os.path.dirname(path), meta.get("textureFileName", "?"))
        if not check(os.path.exists(tex_path), "%s's texture is beside it" % sheet["plist"]):
            continue
        tex = Image.open(tex_path).convert("RGBA")
        check(rect(meta.get("size", "")) == list(tex.size), "%s size matches its PNG" % sheet["plist"])
        check(max(tex.size) <= 2048, "%s is at most 2048 px" % sheet["texture"])
        check(set(data["frames"]) == set(sheet["frames"]),
              "%s holds exactly the frames %s" % (sheet["plist"], sorted(sheet["frames"])))
        boxes = []
        for name, spec in sheet["frames"].items():
            entry = data["frames"].get(name)
            if entry is None:
                continue
            x, y, w, h = rect(entry["frame"])
            want = [spec["size"][0] * scale, spec["size"][1] * scale]
            check([w, h] == want, "%s is %dx%d px" % (name, *want))
            check(rect(entry["sourceSize"]) == [w, h] and rect(entry["offset"]) == [0, 0]
                  and entry["rotated"] is False, "%s is untrimmed and unrotated" % name)
            check(0 <= x and 0 <= y and x + w <= tex.size[0] and y + h <= tex.size[1],
                  "%s lies inside its texture" % name)
            boxes.append((name, x, y, w, h))
            frames[name] = tex.crop((x, y, x + w, y + h))
        for i, a in enumerate(boxes):
            for b in boxes[i + 1:]:
                overlap = a[1] < b[1] + b[3] and b[1] < a[1] + a[3] and a[2] < b[2] + b[4] and b[2] < a[2] + a[4]
                check(not overlap, "%s and %s do not overlap" % (a[0], b[0]))
    return frames


def opaque(img, x, y):
    return img.getpixel((int(x), int(y)))[3] >= 250


def check_ring(frames, scale):
    front, back = frames.get("game_player_1.png"), frames.get("game_player_2.png")
    if not check(front is not None and back is not None, "both ring halves exist"):
        return
    check(front.size == back.size, "the ring's halves share one canvas")
    w, h = front.size[0] / scale, front.size[1] / scale
    r = 8.0
    # Collision circles in the ring's own coordinates (y up): (w/2 - 2, 14) and (w/2 - 2, h - 10).
    for cy_up in (r * 0.5 + 10, h - r * 0.5 - 6):
        cx, cy = (w * 0.5 - 2) * scale, (h - cy_up) * scale
        ring = [k * math.pi / 16 for k in range(32)]
        inside = all(opaque(front, cx + rr * scale * math.cos(a), cy - rr * scale * math.sin(a))
                     for rr in (0, r * 0.5, r) for a in ring)
        margin = all(front.getpixel((int(cx + (r + 0.5) * scale * math.cos(a)),
                                     int(cy - (r + 0.5) * scale * math.sin(a))))[3] >= 128 for a in ring)
        check(inside and margin,
              "the front half's bar covers the collision circle at y %g, and half a point beyond" % cy_up)
    # The opening: along the centre line, between the circles' inner edges, the front half leaves
    # the middle clear, so the wire shows through the hoop.
    cx = (w * 0.5 - 2) * scale
    clear = [y for y in range(int((10 + r + 1.5) * scale), int((h - 14 - r - 1.5) * scale))
             if front.getpixel((int(cx), y))[3] == 0]
    check(len(clear) > 60 * scale, "the front half leaves the opening clear (%d px)" % len(clear))


def check_images(manifest, res, scale):
    for target, spec in manifest["images"].items():
        path = os.path.join(res, target)
        if not check(os.path.exists(path), "%s exists" % target):
            continue
        img = Image.open(path).convert("RGBA")
        want = (spec["size"][0] * scale, spec["size"][1] * scale)
        check(img.size == want, "%s is %dx%d px" % (target, *want))
    center = Image.open(os.path.join(res, "images/main_line_center.png")).convert("RGBA")
    check(set(center.getdata()) == {(209, 209, 209, 255)}, "main_line_center.png is solid RGB(209,209,209)")
    one = Image.open(os.path.join(res, "images/main_line_outline_1.png")).convert("RGBA")
    two = Image.open(os.path.join(res, "images/main_line_outline_2.png")).convert("RGBA")
    rim = scale  # 1 point
    cols_alike = all(one.crop((x, 0, x + 1, one.size[1])).tobytes() == one.crop((0, 0, 1, one.size[1])).tobytes()
                     for x in range(one.size[0]))
    check(cols_alike, "main_line_outline_1.png is alike in every column (segment ends never show)")
    column = [one.getpixel((64, y)) for y in range(one.size[1])]
    check(all(p[3] == 0 for p in column[:rim] + column[-rim:])
          and all(p == (250, 250, 250, 255) for p in column[rim:-rim]),
          "main_line_outline_1.png: white (250) with a clear 1-point rim top and bottom")
    check(set(two.getdata()) == {(140, 140, 140, 255)},
          "main_line_outline_2.png: solid grey (140), the rim seen around the white")


def check_tile_seam(assets, frames, scale):
    """Renders the tile's drawing shifted by half a tile; a seamless tile equals itself rolled."""
    tile = frames.get("main_back.png")
    if tile is None:
        return
    with open(os.path.join(assets, "art/main/main_back.svg"), encoding="utf-8") as f:
        svg = f.read()
    shifted = svg.replace('viewBox="0 0 320 700"', 'viewBox="160 0 320 700"')
    tmp = tempfile.mkdtemp()
    try:
        src, out = os.path.join(tmp, "s.svg"), os.path.join(tmp, "s.png")
        with open(src, "w", encoding="utf-8") as f:
            f.write(shifted)
        subprocess.run(["rsvg-convert", "-w", str(tile.size[0]), "-h", str(tile.size[1]), "-o", out, src],
                       check=True)
        moved = Image.open(out).convert("RGBA")
    finally:
        shutil.rmtree(tmp)
    half = tile.size[0] // 2
    rolled = Image.new("RGBA", tile.size)
    rolled.paste(tile.crop((half, 0, tile.size[0], tile.size[1])), (0, 0))
    rolled.paste(tile.crop((0, 0, half, tile.size[1])), (half, 0))
    diff = ImageChops.difference(moved.convert("RGB"), rolled.convert("RGB"))
    worst = max(hi for _, hi in diff.getextrema())
    check(worst <= 3, "main_back.png joins itself left to right (worst difference %d/255)" % worst)
    check(all(p[3] == 255 for p in tile.getdata()), "main_back.png is opaque")


PARTICLE_KEYS = ["maxParticles", "duration", "particleLifespan", "particleLifespanVariance", "angle",
                 "angleVariance", "emitterType", "speed", "speedVariance", "gravityx", "gravityy",
                 "startParticleSize", "finishParticleSize", "startColorRed", "startColorAlpha",
                 "finishColorRed", "finishColorAlpha", "blendFuncSource", "blendFuncDestination",
                 "textureFileName"]


def check_particles(manifest, res):
    for target in manifest["particles"]:
        path = os.path.join(res, target)
        if not check(os.path.exists(path), "%s exists" % target):
            continue
        with open(path, "rb") as f:
            p = plistlib.load(f)
        missing = [k for k in PARTICLE_KEYS if k not in p]
        check(not missing, "%s has the particle keys (missing: %s)" % (target, missing))
        if missing:
            continue
        check(os.path.exists(os.path.join(os.path.dirname(path), p["textureFileName"])),
              "%s's texture %s is beside it" % (target, p["textureFileName"]))
        ends = p["duration"] + p["particleLifespan"] + p["particleLifespanVariance"]
        check(p["duration"] > 0, "%s ends by itself (finite duration)" % target)
        limit = 1.6 if "explosion" in target else 6.0
        check(ends <= limit, "%s is over within %.1f s (%.2f s)" % (target, limit, ends))
        check(p["emitterType"] == 0, "%s is in gravity mode" % target)


def check_font(manifest, res):
    font = manifest["font"]
    path = os.path.join(res, font["file"])
    if not check(os.path.exists(path), "%s exists" % font["file"]):
        return
    check(os.path.exists(os.path.join(res, font["licence"])), "the font's licence is beside it")
    if os.path.exists(font["from"]):
        with open(path, "rb") as a, open(font["from"], "rb") as b:
            check(a.read() == b.read(), "%s is the unmodified %s" % (font["file"], font["from"]))
    for size in (17, 20, 35):
        f = ImageFont.truetype(path, size)
        blank = [c for c in "0123456789mbestBEST" if f.getmask(c).getbbox() is None]
        check(not blank, "the font draws digits and letters at %d pt (blank: %s)" % (size, blank))


def check_sounds(manifest, res):
    have_mpg123 = shutil.which("mpg123") is not None
    for target, spec in manifest["sounds"].items():
        path = os.path.join(res, target)
        if not check(os.path.exists(path), "%s exists" % target):
            continue
        probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                "stream=codec_name,sample_rate,bit_rate", "-of", "json", path],
                               capture_output=True, text=True)
        stream = json.loads(probe.stdout or "{}").get("streams", [{}])[0]
        check(stream.get("codec_name") == "mp3" and stream.get("sample_rate") == "44100"
              and int(stream.get("bit_rate", 10 ** 9)) <= 128000,
              "%s is MP3, 44.1 kHz, at most 128 kbps" % target)
        channels, samples = audiotools.decode(path)
        seconds = len(samples) / channels / audiotools.RATE
        if spec["loop"]:
            check(10.0 <= seconds <= 30.0, "%s loops in 10-30 s (%.2f s)" % (target, seconds))
            worst, p999, end_db, start_db = audiotools.seam(channels, samples)
            check(worst <= p999, "%s joins without a click (seam step %d, track's 99.9%% step %d)"
                  % (target, worst, p999))
            check(end_db > -45 and start_db > -45,
                  "%s joins without a gap (last/first 10 ms at %.1f/%.1f dBFS)" % (target, end_db, start_db))
            if have_mpg123:
                ch2, s2 = audiotools.decode(path, "mpg123")
                check(len(s2) == len(samples), "%s decodes to the same length with libmpg123 (%d frames)"
                      % (target, len(s2) // ch2))
        else:
            check(seconds < 1.5, "%s is short (%.2f s)" % (target, seconds))
        if target.endswith("SE_Jump.mp3"):
            head = audiotools.head_silence_ms(channels, samples)
            check(head <= 2.0, "SE_Jump.mp3 starts at once (%.1f ms before -40 dBFS)" % head)


def main():
    assets, res = sys.argv[1], sys.argv[2]
    with open(os.path.join(assets, "manifest.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    scale = manifest["scale"]
    frames = check_sheets(manifest, res, scale)
    check_ring(frames, scale)
    check_tile_seam(assets, frames, scale)
    check_images(manifest, res, scale)
    check_particles(manifest, res)
    check_font(manifest, res)
    check_sounds(manifest, res)
    for line in faults:
        print("FAIL " + line)
    if "-v" in sys.argv:
        for line in passed:
            print("ok   " + line)
    print("resource check: %d passed, %d failed" % (len(passed), len(faults)))
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
