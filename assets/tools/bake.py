"""Bakes the pictures, sheets, particle files and the font of Resources/ from assets/.

Run through assets/build.sh (it installs the tools). Usage: bake.py ASSETS_DIR RESOURCES_DIR
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pack  # noqa: E402


def svg_size(path):
    root = ET.parse(path).getroot()
    def num(attr):
        m = re.fullmatch(r"\s*([0-9.]+)\s*(pt|px)?\s*", root.get(attr, ""))
        if not m:
            raise SystemExit("%s: the root needs a plain %s in points" % (path, attr))
        return float(m.group(1))
    return num("width"), num("height")


def bleed(img, rings=2):
    """Gives fully clear pixels next to drawn ones the colour of their drawn neighbours (alpha
    stays 0), so that filtering at a scaled draw does not pull in black from the clear area."""
    w, h = img.size
    data = list(img.getdata())
    known = bytearray(1 if p[3] > 0 else 0 for p in data)
    for _ in range(rings):
        updates = []
        for i, p in enumerate(data):
            if known[i]:
                continue
            x, y = i % w, i // w
            r = g = b = n = 0
            for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1), (-1, -1), (1, -1), (-1, 1), (1, 1)):
                nx, ny = x + dx, y + dy
                if 0 <= nx < w and 0 <= ny < h and known[ny * w + nx]:
                    q = data[ny * w + nx]
                    r += q[0]; g += q[1]; b += q[2]; n += 1
            if n:
                updates.append((i, (r // n, g // n, b // n, 0)))
        if not updates:
            break
        for i, p in updates:
            data[i] = p
            known[i] = 1
    img.putdata(data)
    return img


def render(svg, size, scale, out_png):
    w, h = svg_size(svg)
    if (w, h) != tuple(float(v) for v in size):
        raise SystemExit("%s is %gx%g points, the manifest wants %dx%d" % (svg, w, h, *size))
    subprocess.run(["rsvg-convert", "-w", str(size[0] * scale), "-h", str(size[1] * scale),
                    "-f", "png", "-o", out_png, svg], check=True)
    img = Image.open(out_png).convert("RGBA")
    if img.size != (size[0] * scale, size[1] * scale):
        raise SystemExit("%s rendered at %s" % (svg, img.size))
    return bleed(img)


def main():
    assets, resources = sys.argv[1], sys.argv[2]
    with open(os.path.join(assets, "manifest.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    scale = manifest["scale"]
    art = os.path.join(assets, "art")
    tmp = tempfile.mkdtemp(prefix="bake-")

    for sheet in manifest["sheets"]:
        images = []
        for name, spec in sheet["frames"].items():
            png = os.path.join(tmp, re.sub(r"[^A-Za-z0-9_.]", "_", name))
            images.append((name, render(os.path.join(art, spec["svg"]), spec["size"], scale, png)))
        plist = os.path.join(resources, sheet["plist"])
        os.makedirs(os.path.dirname(plist), exist_ok=True)
        texture = os.path.join(os.path.dirname(plist), sheet["texture"])
        w, h = pack.pack(images, texture, plist, sheet["texture"])
        print("sheet %-44s %4dx%-4d %d frames" % (sheet["plist"], w, h, len(images)))

    for target, spec in manifest["images"].items():
        out = os.path.join(resources, target)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        img = render(os.path.join(art, spec["svg"]), spec["size"], scale, out)
        img.save(out, optimize=True)
        print("image %-44s %4dx%-4d" % (target, *img.size))

    for target, source in manifest["particles"].items():
        out = os.path.join(resources, target)
        shutil.copyfile(os.path.join(assets, source), out)
        print("particle %s" % target)

    font = manifest["font"]
    out = os.path.join(resources, font["file"])
    os.makedirs(os.path.dirname(out), exist_ok=True)
    shutil.copyfile(font["from"], out)
    shutil.copyfile(os.path.join(assets, "fonts", "Mirelo_Basic.LICENSE.txt"),
                    os.path.join(resources, font["licence"]))
    print("font %s (from %s)" % (font["file"], font["from"]))
    shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
