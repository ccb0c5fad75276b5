"""Contact sheet: every frame of every sheet, and every plain image, cut out of Resources/ by name
and laid on a checkerboard with its name. Usage: contact.py RESOURCES_DIR OUT.png"""

import glob
import os
import plistlib
import re
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Resources", "fonts", "Mirelo_Basic.ttf")


def frames_of(plist_path):
    with open(plist_path, "rb") as f:
        data = plistlib.load(f)
    sheet = Image.open(os.path.join(os.path.dirname(plist_path),
                                    data["metadata"]["textureFileName"])).convert("RGBA")
    for name, spec in data["frames"].items():
        x, y, w, h = map(int, re.findall(r"-?\d+", spec["frame"]))
        yield name, sheet.crop((x, y, x + w, y + h))


def checker(w, h, cell=16):
    img = Image.new("RGBA", (w, h), (200, 200, 200, 255))
    d = ImageDraw.Draw(img)
    for y in range(0, h, cell):
        for x in range((y // cell) % 2 * cell, w, cell * 2):
            d.rectangle([x, y, x + cell - 1, y + cell - 1], fill=(160, 160, 160, 255))
    return img


def main():
    res, out = sys.argv[1], sys.argv[2]
    items = []
    for plist in sorted(glob.glob(os.path.join(res, "images", "**", "*.plist"), recursive=True)):
        for name, img in frames_of(plist):
            items.append(("%s: %s" % (os.path.basename(plist), name), img))
    for png in sorted(glob.glob(os.path.join(res, "images", "*.png")) +
                      glob.glob(os.path.join(res, "particle", "*.png"))):
        base = os.path.basename(png)
        if os.path.exists(png[:-4] + ".plist") and "particle" not in png:
            continue  # a sheet's texture
        items.append((base, Image.open(png).convert("RGBA")))
    # Shrink the big ones so that the sheet stays viewable.
    thumbs = []
    for label, img in items:
        s = min(1.0, 360.0 / max(img.size))
        thumbs.append((label, img if s == 1.0 else img.resize(
            (max(1, int(img.size[0] * s)), max(1, int(img.size[1] * s))), Image.LANCZOS), img.size))
    font = ImageFont.truetype(FONT, 13)
    col_w, width = 380, 380 * 4
    x = y = row_h = 0
    placed = []
    for label, img, size in thumbs:
        if x + col_w > width:
            x, y, row_h = 0, y + row_h, 0
        placed.append((x, y, label, img, size))
        row_h = max(row_h, img.size[1] + 40)
        x += col_w
    sheet = Image.new("RGBA", (width, y + row_h), (255, 255, 255, 255))
    d = ImageDraw.Draw(sheet)
    for x, y, label, img, size in placed:
        bg = checker(img.size[0], img.size[1])
        bg.alpha_composite(img)
        sheet.paste(bg, (x + 10, y + 30))
        d.text((x + 10, y + 4), label, fill=(0, 0, 0, 255), font=font)
        d.text((x + 10, y + 16), "%dx%d px" % size, fill=(90, 90, 90, 255), font=font)
    sheet.convert("RGB").save(out)
    print("%d pictures -> %s" % (len(placed), out))


if __name__ == "__main__":
    main()
