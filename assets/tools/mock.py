"""Rough mocks of the screens, composed from the baked frames at the positions the game uses, to
judge sizes and colours. Usage: mock.py RESOURCES_DIR OUT_DIR [HEIGHT_IN_POINTS ...]"""

import math
import os
import plistlib
import random
import re
import sys

from PIL import Image, ImageDraw, ImageFont

S = 2  # pixels per point


class Canvas:
    def __init__(self, res, w, h):
        self.res, self.w, self.h = res, w, h
        self.img = Image.new("RGBA", (int(w * S), int(h * S)), (0, 0, 0, 255))
        self.frames = {}
        for root, _, files in os.walk(os.path.join(res, "images")):
            for f in files:
                if f.endswith(".plist"):
                    self._load(os.path.join(root, f))
        self.font_path = os.path.join(res, "fonts", "Mirelo_Basic.ttf")

    def _load(self, path):
        with open(path, "rb") as f:
            data = plistlib.load(f)
        tex = Image.open(os.path.join(os.path.dirname(path), data["metadata"]["textureFileName"])).convert("RGBA")
        for name, spec in data["frames"].items():
            x, y, w, h = map(int, re.findall(r"-?\d+", spec["frame"]))
            self.frames[name] = tex.crop((x, y, x + w, y + h))

    def image(self, name):
        if name in self.frames:
            return self.frames[name]
        return Image.open(os.path.join(self.res, "images", name)).convert("RGBA")

    def put(self, src, x, y, anchor=(0.5, 0.5), scale=(1.0, 1.0), tint=None, opacity=1.0):
        img = self.image(src) if isinstance(src, str) else src
        w, h = max(1, int(img.size[0] * scale[0])), max(1, int(img.size[1] * scale[1]))
        if (w, h) != img.size:
            img = img.resize((w, h), Image.LANCZOS)
        if tint or opacity < 1.0:
            r, g, b, a = img.split()
            if tint:
                r, g, b = (c.point(lambda v, t=t: v * t // 255) for c, t in zip((r, g, b), tint))
            if opacity < 1.0:
                a = a.point(lambda v: int(v * opacity))
            img = Image.merge("RGBA", (r, g, b, a))
        px = int(x * S - anchor[0] * w)
        py = int((self.h - y) * S - (1 - anchor[1]) * h)
        layer = Image.new("RGBA", self.img.size)
        layer.paste(img, (px, py))
        self.img.alpha_composite(layer)
        return (px / S, self.h - (py + h) / S, w / S, h / S)  # bounding box in points

    def label(self, text, size, x, y, anchor=(0.5, 0.5), colour=(255, 255, 255, 255)):
        font = ImageFont.truetype(self.font_path, int(size * S))
        if not text:
            return 0.0, size * 1.1
        l, t, r, b = font.getbbox(text)
        w, h = r, font.getmetrics()[0] + font.getmetrics()[1]
        img = Image.new("RGBA", (w + 2, h + 2))
        ImageDraw.Draw(img).text((0, 0), text, font=font, fill=colour)
        self.put(img, x, y, anchor)
        return w / S, h / S

    def dim(self, alpha=128):
        self.img.alpha_composite(Image.new("RGBA", self.img.size, (0, 0, 0, alpha)))

    def wire(self, points, width=20.0, origin_y=None):
        """Draws the wire as the game does: outer dots, rim bars, white bars, centre bars, inner dots."""
        oy = self.h / 2 if origin_y is None else origin_y
        pts = [((x) * S, (self.h - (y + oy)) * S) for x, y in points]
        d = ImageDraw.Draw(self.img)

        def dot(p, r, c):
            d.ellipse([p[0] - r * S, p[1] - r * S, p[0] + r * S, p[1] + r * S], fill=c)

        def bar(a, b, half, c):
            dx, dy = b[0] - a[0], b[1] - a[1]
            n = math.hypot(dx, dy) or 1.0
            nx, ny = -dy / n * half * S, dx / n * half * S
            d.polygon([(a[0] + nx, a[1] + ny), (b[0] + nx, b[1] + ny), (b[0] - nx, b[1] - ny),
                       (a[0] - nx, a[1] - ny)], fill=c)
        for p in pts:
            dot(p, width / 2, (140, 140, 140, 255))
            dot(p, width / 2 - 1, (250, 250, 250, 255))
        for a, b in zip(pts, pts[1:]):
            bar(a, b, width / 2, (140, 140, 140, 255))
        for a, b in zip(pts, pts[1:]):
            bar(a, b, width / 2 - 1, (250, 250, 250, 255))
        for a, b in zip(pts, pts[1:]):
            bar(a, b, (width - 5) / 2, (209, 209, 209, 255))
        for p in pts:
            dot(p, (width - 5) / 2, (209, 209, 209, 255))

    def particles(self, plist, x, y, t):
        """A rough gravity-mode simulation of a particle file, drawn as it is t seconds in."""
        with open(os.path.join(self.res, "particle", plist), "rb") as f:
            p = plistlib.load(f)
        tex = Image.open(os.path.join(self.res, "particle", p["textureFileName"])).convert("RGBA")
        rnd = random.Random(7)
        rate = p["maxParticles"] / p["particleLifespan"]
        var = lambda base, v: base + v * (rnd.random() * 2 - 1)
        count = int(min(t, p["duration"]) * rate)
        for i in range(count):
            born = i / rate
            life = var(p["particleLifespan"], p["particleLifespanVariance"])
            age = t - born
            if age < 0 or age > life:
                continue
            a = math.radians(var(p["angle"], p["angleVariance"]))
            v = var(p["speed"], p["speedVariance"])
            px = x + var(0, p["sourcePositionVariancex"]) + v * math.cos(a) * age + 0.5 * p["gravityx"] * age * age
            py = y + var(0, p["sourcePositionVariancey"]) + v * math.sin(a) * age + 0.5 * p["gravityy"] * age * age
            k = age / life
            size0 = var(p["startParticleSize"], p["startParticleSizeVariance"])
            size1 = size0 if p["finishParticleSize"] < 0 else var(p["finishParticleSize"], p["finishParticleSizeVariance"])
            size = max(1.0, size0 + (size1 - size0) * k)
            col = []
            for ch in ("Red", "Green", "Blue", "Alpha"):
                c0 = var(p["startColor" + ch], p["startColorVariance" + ch])
                c1 = var(p["finishColor" + ch], p["finishColorVariance" + ch])
                col.append(max(0.0, min(1.0, c0 + (c1 - c0) * k)))
            rot = var(p["rotationStart"], p["rotationStartVariance"])
            img = tex.resize((int(size * S), int(size * S)), Image.LANCZOS).rotate(-rot, expand=True)
            r, g, b, al = img.split()
            r, g, b = (c.point(lambda v, m=m: int(v * m)) for c, m in zip((r, g, b), col))
            al = al.point(lambda v, m=col[3]: int(v * m))
            self.put(Image.merge("RGBA", (r, g, b, al)), px, py)

    def save(self, path):
        self.img.convert("RGB").save(path)


def title(res, h):
    c = Canvas(res, 320, h)
    c.put("title_back.png", 160, h / 2, scale=(1, h / 480))
    c.put("title_title.png", 160, h * 0.58)
    for name, x in (("title_btn_start.png", 85), ("title_btn_worldranking.png", 235)):
        c.put(name, x, h * 0.3)
    c.put("title_btn_mirelo.png", 235, h * 0.17)
    row_y = h - 20 - 60
    for name, x in (("title_icon_speaker_on.png", 30), ("title_icon_twitter.png", 80), ("title_icon_help.png", 130)):
        c.put(name, x, row_y)
    c.label("1234m", 17, 310, row_y + 10, anchor=(1, 0.5), colour=(0, 0, 0, 255))
    c.put("title_new.png", 160 + 140 - 10, h * 0.17 + 25)
    return c


def world(res, h, dead=False):
    c = Canvas(res, 320, h)
    for i in range(3):
        c.put("main_back.png", 320 * i, 0, anchor=(0, 0))
    ring_y = h / 2
    c.put("game_player_2.png", 160, ring_y, tint=(100, 100, 100) if dead else None)
    c.wire([(-30, 20), (40, 30), (110, 5), (190, -18), (250, 14), (300, 40), (360, 10)])
    c.put("game_player_1.png", 160, ring_y, tint=(100, 100, 100) if dead else None)
    if dead:
        c.particles("particle_explosion.plist", 160, ring_y, 0.35)
    box = c.put("main_frame_score.png", 320, h - 5, anchor=(1, 1))
    mid = box[1] + box[3] / 2
    c.label("1234m", 20, 300, mid, anchor=(1, 0.5))
    c.put("main_frame_pause.png", 30, mid)
    return c


def game_help(res, h):
    c = world(res, h)
    c.dim()
    box = c.put("help_help.png", 160, h / 2)
    c.put("main_taptostart.png", 160, box[1] + box[3], anchor=(0.5, 0))
    return c


def result(res, h):
    c = Canvas(res, 320, h)
    c.put("new/ending_back.png", 160, h / 2, scale=(1, h / 480))
    row_y = 270
    for name, x in (("new/ending_btn_title.png", 54), ("new/ending_btn_retry.png", 160),
                    ("new/ending_btn_twitter.png", 266)):
        b = c.put(name, x, row_y, anchor=(0.5, 0))
    row_top = row_y + b[3]
    panel = c.image("new/ending_detailback.png")
    pw, ph = panel.size[0] / S, panel.size[1] / S
    py = h - 110 - ph / 2
    if py - ph / 2 < row_top:
        py = row_top + 10 + ph / 2
    box = c.put("new/ending_detailback.png", 160, py)
    bottom, top = box[1], box[1] + box[3]
    # score group: number 35, unit 30, empty caption
    font = ImageFont.truetype(c.font_path, 35 * S)
    wn = font.getbbox("1234")[2] / S
    hn = sum(font.getmetrics()) / S
    wu = ImageFont.truetype(c.font_path, 30 * S).getbbox("m")[2] / S
    gx = 160 - (wn + wu) / 2
    c.label("1234", 35, gx, bottom + 5, anchor=(0, 0.15))
    c.label("m", 30, gx + wn, bottom + 5 + hn / 2, anchor=(0, 0.7))
    # best group
    font = ImageFont.truetype(c.font_path, 22 * S)
    wn = font.getbbox("2345")[2] / S
    hn = sum(font.getmetrics()) / S
    wu = ImageFont.truetype(c.font_path, 18 * S).getbbox("m")[2] / S
    wc = ImageFont.truetype(c.font_path, 18 * S).getbbox("BEST")[2] / S
    width = max(wn + wu, wc)
    gx, gy = 320 - width - 10, bottom + 7
    c.label("2345", 22, gx, gy, anchor=(0, 0.15))
    c.label("m", 18, gx + wn, gy + hn / 2, anchor=(0, 0.72))
    c.label("BEST", 18, gx + (wn + wu) / 2, gy + hn, anchor=(0.5, 0.6))
    rib = c.image("new/ending_newrecord.png")
    c.put("new/ending_newrecord.png", pw * 0.7, top - rib.size[1] / S * 0.3, scale=(0.9, 0.9))
    c.particles("ending_particle.plist", 160, h + 150, 2.0)
    return c


def pause(res, h):
    c = world(res, h)
    c.dim()
    y = h * 0.3
    c.put("main_btn_backgame.png", 160 - 72.5, y)
    c.put("main_btn_backtitle.png", 160 + 72.5, y)
    c.put("main_btn_mirelo.png", 160, y - 50 - 10)
    return c


def help_screen(res, h):
    c = title(res, h)
    c.put("help_back.png", 160, h / 2, scale=(1, h / 480))
    c.put("help_help.png", 160, h / 2)
    return c


def main():
    res, out = sys.argv[1], sys.argv[2]
    heights = [float(v) for v in sys.argv[3:]] or [480.0]
    os.makedirs(out, exist_ok=True)
    for h in heights:
        shots = [("title", title), ("help", help_screen), ("game_help", game_help),
                 ("game", world), ("dead", lambda r, hh: world(r, hh, True)), ("pause", pause),
                 ("result", result)]
        images = []
        for name, make in shots:
            c = make(res, h)
            images.append(c.img)
        strip = Image.new("RGB", (sum(i.size[0] for i in images) + 20 * (len(images) - 1), images[0].size[1]),
                          (255, 255, 255))
        x = 0
        for i in images:
            strip.paste(i.convert("RGB"), (x, 0))
            x += i.size[0] + 20
        path = os.path.join(out, "screens_%d.png" % h)
        strip.save(path)
        print(path)


if __name__ == "__main__":
    main()
