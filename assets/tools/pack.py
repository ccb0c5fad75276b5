"""Sprite-sheet packer: places frames on one texture and writes a format-2 property list.

Frames are never rotated or trimmed, so a frame's offset is always {0,0} and its source rectangle
is the whole picture. Each frame gets its edge pixels copied outwards into the gap around it, so
that a filtered, scaled draw never pulls in a neighbour's or a transparent texel at its border.
"""

from PIL import Image

GAP = 4  # transparent pixels between frames; half of it holds the extruded edge
EXTRUDE = GAP // 2
MAX_SIDE = 2048


class Skyline:
    """Bottom-left skyline placement: good enough for a few dozen frames."""

    def __init__(self, width):
        self.width = width
        self.segments = [(0, 0, width)]  # (x, y, length): the top of what is placed so far

    def _fits(self, index, w):
        x = self.segments[index][0]
        if x + w > self.width:
            return None
        y = 0
        remaining = w
        i = index
        while remaining > 0:
            if i >= len(self.segments):
                return None
            y = max(y, self.segments[i][1])
            remaining -= self.segments[i][2]
            i += 1
        return y

    def place(self, w, h):
        best = None
        for i in range(len(self.segments)):
            y = self._fits(i, w)
            if y is None:
                continue
            key = (y + h, self.segments[i][0])
            if best is None or key < best[0]:
                best = (key, i, y)
        if best is None:
            return None
        _, i, y = best
        x = self.segments[i][0]
        self._add(i, x, y + h, w)
        return x, y

    def _add(self, index, x, top, w):
        self.segments.insert(index, (x, top, w))
        i = index + 1
        while i < len(self.segments):
            sx, sy, sl = self.segments[i]
            prev_end = self.segments[i - 1][0] + self.segments[i - 1][2]
            if sx >= prev_end:
                break
            shrink = prev_end - sx
            if sl <= shrink:
                del self.segments[i]
                continue
            self.segments[i] = (sx + shrink, sy, sl - shrink)
            break
        merged = [self.segments[0]]
        for seg in self.segments[1:]:
            last = merged[-1]
            if last[1] == seg[1]:
                merged[-1] = (last[0], last[1], last[2] + seg[2])
            else:
                merged.append(seg)
        self.segments = merged


def layout(sizes):
    """Returns (sheet width, sheet height, positions) with the smallest area that fits."""
    padded = [(w + GAP, h + GAP) for w, h in sizes]
    order = sorted(range(len(sizes)), key=lambda i: (-padded[i][1], -padded[i][0]))
    widest = max(w for w, _ in padded)
    best = None
    for width in range(widest, MAX_SIDE + 1, 8):
        sky = Skyline(width)
        positions = [None] * len(sizes)
        for i in order:
            spot = sky.place(*padded[i])
            if spot is None:
                break
            positions[i] = spot
        if any(p is None for p in positions):
            continue
        used_w = max(positions[i][0] + padded[i][0] for i in range(len(sizes)))
        used_h = max(positions[i][1] + padded[i][1] for i in range(len(sizes)))
        if used_h > MAX_SIDE:
            continue
        key = (used_w * used_h, abs(used_w - used_h))
        if best is None or key < best[0]:
            best = (key, used_w, used_h, positions)
    if best is None:
        raise SystemExit("frames do not fit on a %dx%d sheet" % (MAX_SIDE, MAX_SIDE))
    _, used_w, used_h, positions = best
    # Frames sit EXTRUDE inside their padded cell.
    return used_w, used_h, [(x + EXTRUDE, y + EXTRUDE) for x, y in positions]


def extrude(sheet, img, x, y):
    w, h = img.size
    sheet.paste(img, (x, y))
    for d in range(1, EXTRUDE + 1):
        sheet.paste(img.crop((0, 0, w, 1)), (x, y - d))
        sheet.paste(img.crop((0, h - 1, w, h)), (x, y + h - 1 + d))
    for d in range(1, EXTRUDE + 1):
        sheet.paste(sheet.crop((x, y - EXTRUDE, x + 1, y + h + EXTRUDE)), (x - d, y - EXTRUDE))
        sheet.paste(sheet.crop((x + w - 1, y - EXTRUDE, x + w, y + h + EXTRUDE)),
                    (x + w - 1 + d, y - EXTRUDE))


def plist_text(texture, sheet_size, frames):
    """frames: list of (name, x, y, w, h) in pixels, in the order they should be listed."""
    def esc(s):
        return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")

    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
           '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
           '<plist version="1.0">', '<dict>', '    <key>frames</key>', '    <dict>']
    for name, x, y, w, h in frames:
        out += ['        <key>%s</key>' % esc(name), '        <dict>',
                '            <key>frame</key>',
                '            <string>{{%d,%d},{%d,%d}}</string>' % (x, y, w, h),
                '            <key>offset</key>', '            <string>{0,0}</string>',
                '            <key>rotated</key>', '            <false/>',
                '            <key>sourceColorRect</key>',
                '            <string>{{0,0},{%d,%d}}</string>' % (w, h),
                '            <key>sourceSize</key>',
                '            <string>{%d,%d}</string>' % (w, h), '        </dict>']
    out += ['    </dict>', '    <key>metadata</key>', '    <dict>',
            '        <key>format</key>', '        <integer>2</integer>',
            '        <key>realTextureFileName</key>', '        <string>%s</string>' % esc(texture),
            '        <key>size</key>',
            '        <string>{%d,%d}</string>' % sheet_size,
            '        <key>textureFileName</key>', '        <string>%s</string>' % esc(texture),
            '    </dict>', '</dict>', '</plist>', '']
    return "\n".join(out)


def pack(named_images, texture_path, plist_path, texture_name):
    """named_images: list of (frame name, PIL RGBA image). Writes the PNG and the plist."""
    sizes = [img.size for _, img in named_images]
    width, height, positions = layout(sizes)
    sheet = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    frames = []
    for (name, img), (x, y) in zip(named_images, positions):
        extrude(sheet, img, x, y)
        frames.append((name, x, y, img.size[0], img.size[1]))
    sheet.save(texture_path, optimize=True)
    with open(plist_path, "w", encoding="utf-8") as f:
        f.write(plist_text(texture_name, (width, height), frames))
    return width, height
