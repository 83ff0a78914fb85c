#!/usr/bin/env python3
"""Draws the icons and the house-ad picture of the shipped game's promotion catalogue.

Plain Python 3 (zlib and struct only): each picture is a list of filled shapes over a rounded,
vertically graded tile, rasterised with 4 x 4 samples per pixel and written as an RGBA PNG.
Usage: make_catalogue_icons.py [OUTPUT_DIR]   (default: games/demo/catalogue/icons)
"""
import math
import os
import struct
import sys
import zlib

SAMPLES = 4


def hex_color(text):
    text = text.lstrip("#")
    if len(text) == 6:
        text += "ff"
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in range(0, 8, 2))


# ---- shapes: each is (inside(x, y) -> bool, colour, bounding box)

def circle(cx, cy, r, color):
    return (lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, hex_color(color), (cx - r, cy - r, cx + r, cy + r))


def ring(cx, cy, r, width, color):
    lo, hi = (r - width / 2) ** 2, (r + width / 2) ** 2
    return (lambda x, y: lo <= (x - cx) ** 2 + (y - cy) ** 2 <= hi, hex_color(color),
            (cx - r - width, cy - r - width, cx + r + width, cy + r + width))


def rrect(x0, y0, x1, y1, radius, color):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        dx = max(x0 + radius - x, 0, x - (x1 - radius))
        dy = max(y0 + radius - y, 0, y - (y1 - radius))
        return dx * dx + dy * dy <= radius * radius
    return (inside, hex_color(color), (x0, y0, x1, y1))


def polygon(points, color):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return (inside, hex_color(color), (min(xs), min(ys), max(xs), max(ys)))


def gear(cx, cy, r_in, r_out, teeth, color):
    def inside(x, y):
        dx, dy = x - cx, y - cy
        d = math.hypot(dx, dy)
        if d > r_out:
            return False
        a = (math.atan2(dy, dx) / (2 * math.pi) * teeth) % 1.0
        edge = r_out if 0.25 < a < 0.75 else r_in
        return d <= edge
    return (inside, hex_color(color), (cx - r_out, cy - r_out, cx + r_out, cy + r_out))


def tapered_band(tl, tr, ty, bl, br, by, y0, y1, color):
    """A stripe from y0 to y1 across a tower whose sides run from (tl|tr, ty) to (bl|br, by)."""
    def side(a, b, y):
        return a + (b - a) * (y - ty) / (by - ty)
    return polygon([(side(tl, bl, y0), y0), (side(tr, br, y0), y0), (side(tr, br, y1), y1), (side(tl, bl, y1), y1)], color)


# ---- raster

def render(width, height, top, bottom, shapes, corner=22):
    top, bottom = hex_color(top), hex_color(bottom)
    tile = rrect(0, 0, width, height, corner, "#ffffff")[0]
    pixels = bytearray()
    step = 1.0 / SAMPLES
    for py in range(height):
        pixels.append(0)  # PNG filter: none
        t = py / max(height - 1, 1)
        base = tuple(top[i] + (bottom[i] - top[i]) * t for i in range(3))
        live = [s for s in shapes if s[2][1] - 1 <= py <= s[2][3] + 1]
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            hits = [s for s in live if s[2][0] - 1 <= px <= s[2][2] + 1]
            for sy in range(SAMPLES):
                y = py + (sy + 0.5) * step
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) * step
                    if not tile(x, y):
                        continue
                    r, g, b = base
                    for inside, col, _ in hits:
                        if inside(x, y):
                            a = col[3]
                            r, g, b = r + (col[0] - r) * a, g + (col[1] - g) * a, b + (col[2] - b) * a
                    acc[0] += r
                    acc[1] += g
                    acc[2] += b
                    acc[3] += 1
            n = SAMPLES * SAMPLES
            if acc[3]:
                pixels.extend(int(round(acc[i] / acc[3] * 255)) for i in range(3))
            else:
                pixels.extend((0, 0, 0))
            pixels.append(int(round(acc[3] / n * 255)))
    return bytes(pixels)


def write_png(path, width, height, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---- the pictures (128 x 128 icons, y down)

GOLD = "#f2c66d"
INK = "#2b1d10"


def lighthouse():
    s = [circle(96, 30, 12, "#f7f1d0"), circle(96, 30, 20, "#f7f1d033")]
    s.append(polygon([(64, 44), (128, 20), (128, 56)], "#ffd98a44"))
    s.append(polygon([(54, 50), (74, 50), (80, 108), (48, 108)], "#e8e2d0"))
    s += [tapered_band(54, 74, 50, 48, 80, 108, y0, y1, "#c0392b") for y0, y1 in ((64, 74), (86, 96))]
    s.append(rrect(52, 36, 76, 50, 3, "#ffd98a"))
    s.append(polygon([(50, 36), (64, 24), (78, 36)], "#c0392b"))
    s.append(polygon([(0, 104), (128, 98), (128, 128), (0, 128)], "#12406a"))
    s.append(polygon([(0, 112), (40, 108), (90, 114), (128, 110), (128, 128), (0, 128)], "#0b2a4a"))
    return ("#1d3b6e", "#070d1f", s)


def clockwork():
    s = [gear(58, 62, 30, 40, 10, GOLD), circle(58, 62, 14, "#4a2f63"), circle(58, 62, 6, GOLD)]
    s += [gear(98, 98, 14, 20, 8, "#d9a441"), circle(98, 98, 6, "#4a2f63")]
    s.append(polygon([(57, 60), (59, 60), (60, 34), (56, 34)], INK))
    s.append(polygon([(57, 63), (57, 61), (78, 70), (77, 72)], INK))
    return ("#6b4a8f", "#25163a", s)


def greenhouse():
    s = [polygon([(24, 58), (64, 26), (104, 58), (104, 108), (24, 108)], "#bfe8d455")]
    s += [rrect(22, 56, 106, 60, 1, "#e8f5ee"), rrect(62, 28, 66, 108, 1, "#e8f5ee")]
    s += [rrect(22, 58, 26, 108, 1, "#e8f5ee"), rrect(102, 58, 106, 108, 1, "#e8f5ee")]
    s.append(polygon([(64, 26), (20, 60), (24, 62), (64, 31), (104, 62), (108, 60)], "#e8f5ee"))
    s.append(polygon([(44, 104), (36, 76), (50, 66), (56, 86)], "#5cbf6a"))
    s.append(polygon([(84, 104), (92, 74), (78, 68), (72, 88)], "#3f9e58"))
    s.append(rrect(16, 104, 112, 112, 3, "#8a5a3c"))
    return ("#2f6b4f", "#10271c", s)


def observatory():
    stars = [(16, 20), (34, 40), (52, 14), (70, 30), (22, 58), (118, 60), (108, 10), (84, 56), (44, 26)]
    s = [circle(x, y, 1.7, "#ffffffcc") for x, y in stars]
    s += [circle(96, 30, 14, "#f7f1d0"), circle(103, 25, 12, "#1a2350")]
    s.append(circle(56, 84, 32, "#c9d3e6"))
    s.append(rrect(20, 84, 92, 116, 2, "#8a95ad"))
    s.append(polygon([(52, 70), (84, 40), (90, 46), (60, 76)], "#5a6580"))
    s.append(rrect(50, 56, 62, 84, 2, "#3a4560"))
    return ("#1a2350", "#05081a", s)


def brass_key():
    s = [ring(42, 64, 20, 10, GOLD), circle(42, 64, 6, "#f2c66d55")]
    s.append(rrect(58, 59, 112, 69, 3, GOLD))
    s += [rrect(92, 69, 100, 84, 2, GOLD), rrect(104, 69, 112, 80, 2, GOLD)]
    s.append(ring(42, 64, 26, 2, "#fff2c055"))
    return ("#2d4a5a", "#0f1f28", s)


def lantern():
    s = [circle(64, 70, 44, "#ffb04a22"), circle(64, 70, 30, "#ffb04a33")]
    s.append(ring(64, 18, 9, 4, "#3a2a18"))
    s.append(polygon([(44, 34), (84, 34), (78, 26), (50, 26)], "#3a2a18"))
    s.append(rrect(46, 34, 82, 100, 6, "#ffd98acc"))
    s.append(polygon([(64, 52), (72, 72), (64, 88), (56, 72)], "#fff6d8"))
    s += [rrect(44, 32, 48, 102, 1, "#3a2a18"), rrect(80, 32, 84, 102, 1, "#3a2a18")]
    s.append(rrect(40, 98, 88, 108, 3, "#3a2a18"))
    return ("#5a2e1a", "#1c0d07", s)


ICONS = {
    "harbour_lights": lighthouse,
    "clockwork_attic": clockwork,
    "fern_glasshouse": greenhouse,
    "frost_observatory": observatory,
    "brass_key_inn": brass_key,
    "lantern_cellar": lantern,
}


def house_ad_picture():
    """A 320 x 180 banner picture for the house interstitial: the lighthouse game's harbour."""
    s = [circle(250, 50, 22, "#f7f1d0"), circle(250, 50, 40, "#f7f1d022")]
    s.append(polygon([(110, 60), (320, 20), (320, 100)], "#ffd98a33"))
    s.append(polygon([(94, 70), (126, 70), (134, 150), (86, 150)], "#e8e2d0"))
    s += [tapered_band(94, 126, 70, 86, 134, 150, y0, y1, "#c0392b") for y0, y1 in ((94, 106), (122, 134))]
    s.append(rrect(98, 50, 122, 70, 3, "#ffd98a"))
    s.append(polygon([(94, 50), (110, 34), (126, 50)], "#c0392b"))
    s.append(polygon([(0, 146), (320, 138), (320, 180), (0, 180)], "#12406a"))
    s.append(polygon([(0, 160), (100, 154), (220, 162), (320, 156), (320, 180), (0, 180)], "#0b2a4a"))
    return render(320, 180, "#1d3b6e", "#070d1f", s, corner=18)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "games", "demo",
                                                             "catalogue", "icons")
    os.makedirs(out, exist_ok=True)
    for name, draw in ICONS.items():
        top, bottom, shapes = draw()
        write_png(os.path.join(out, name + ".png"), 128, 128, render(128, 128, top, bottom, shapes))
    write_png(os.path.join(out, "harbour_lights_wide.png"), 320, 180, house_ad_picture())


if __name__ == "__main__":
    main()
