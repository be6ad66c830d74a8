#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws Ambrel's icons and its shared picture, and writes them as .ico, .bmp, .png and .svg.

Every picture is a function from a point (u, v) in the unit square to a colour, or None
where the figure is not (the transparent outside). The same function is sampled at every
size an icon holds, so all its images show the same drawing: 32 x 32 and 16 x 16 in the 16
standard colours at 4 bits per pixel with a transparency mask, as shown at 100 %, and the
sizes screens at 150 % and 200 % and Windows' large icon views want (24, 48, 64 and 256). The
shared picture is 8 bits per pixel with a 256-colour palette, drawn for 100 % and again, as
separate files, at 1.5 and 2 times its size. The program's icon is also written for the
desktop's icon theme, as PNGs at the theme's sizes and as an SVG; it is described once as a
list of shapes, which both give the colour at a point and write themselves as SVG. The
output is committed; run this again after changing a drawing, and with --check to see that
the files are current:

    python3 resources/make_pictures.py [--check] resources/pictures
"""

import functools
import math
import struct
import sys
import zlib
from pathlib import Path

VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = VGA16


def inside_polygon(u, v, points):
    hit = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > v) != (yj > v) and u < (xj - xi) * (v - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def in_circle(u, v, cx, cy, r):
    return (u - cx) ** 2 + (v - cy) ** 2 <= r * r


def in_rect(u, v, x0, y0, x1, y1):
    return x0 <= u <= x1 and y0 <= v <= y1


# The Americas, roughly, on a globe of radius 1 about (0, 0): x to the right, y down.
NORTH_AMERICA = [(-0.62, -0.62), (-0.2, -0.78), (0.22, -0.7), (0.1, -0.45), (0.3, -0.3),
                 (0.05, -0.15), (-0.1, 0.02), (-0.02, 0.12), (-0.22, 0.05), (-0.45, -0.2),
                 (-0.7, -0.35)]
SOUTH_AMERICA = [(-0.02, 0.14), (0.22, 0.2), (0.45, 0.32), (0.35, 0.55), (0.12, 0.72),
                 (0.0, 0.9), (-0.06, 0.62), (-0.15, 0.35)]


def globe(u, v, cx, cy, r, ocean=BLUE, land=LIME):
    if not in_circle(u, v, cx, cy, r):
        return None
    x, y = (u - cx) / r, (v - cy) / r
    if inside_polygon(x, y, NORTH_AMERICA) or inside_polygon(x, y, SOUTH_AMERICA):
        return land
    return ocean


class Rect:
    """A filled rectangle, edges included."""

    def __init__(self, x0, y0, x1, y1, colour):
        self.x0, self.y0, self.x1, self.y1, self.colour = x0, y0, x1, y1, colour

    def contains(self, u, v):
        return self.x0 <= u <= self.x1 and self.y0 <= v <= self.y1

    def to_unit(self, u, v):
        return (u - self.x0) / (self.x1 - self.x0), (v - self.y0) / (self.y1 - self.y0)

    def from_unit(self, x, y):
        return self.x0 + x * (self.x1 - self.x0), self.y0 + y * (self.y1 - self.y0)

    def svg(self):
        return [svg_polygon([(self.x0, self.y0), (self.x1, self.y0), (self.x1, self.y1), (self.x0, self.y1)],
                            self.colour)]


class InArea:
    """A figure inside a rectangle, described in the rectangle's own coordinates, which run
    from 0 to 1 across it and down it."""

    def __init__(self, area, colour):
        self.area, self.colour = area, colour

    def contains(self, u, v):
        return self.area.contains(u, v) and self.contains_unit(*self.area.to_unit(u, v))


class Grid(InArea):
    """Lines across the rectangle at every 1/cells of its width and height, half_width (a
    fraction of one cell) either side of each; the outermost lines lie on its edges."""

    def __init__(self, area, cells, half_width, colour):
        super().__init__(area, colour)
        self.cells, self.half_width = cells, half_width

    def contains_unit(self, x, y):
        n = self.cells
        return min(abs(x * n - round(x * n)), abs(y * n - round(y * n))) < self.half_width

    def svg(self):
        h = self.half_width / self.cells
        out = []
        for k in range(self.cells + 1):
            at = k / self.cells
            lo, hi = max(0.0, at - h), min(1.0, at + h)
            for corners in (((lo, 0), (hi, 0), (hi, 1), (lo, 1)), ((0, lo), (1, lo), (1, hi), (0, hi))):
                out.append(svg_polygon([self.area.from_unit(x, y) for x, y in corners], self.colour))
        return out


class Band(InArea):
    """The points of the rectangle within half_height (a fraction of its height) above or
    below the curve y = curve(x)."""

    def __init__(self, area, curve, half_height, colour):
        super().__init__(area, colour)
        self.curve, self.half_height = curve, half_height

    def contains_unit(self, x, y):
        return abs(y - self.curve(x)) < self.half_height

    def svg(self, steps=96):
        xs = [i / steps for i in range(steps + 1)]
        top = [(x, max(0.0, self.curve(x) - self.half_height)) for x in xs]
        bottom = [(x, min(1.0, self.curve(x) + self.half_height)) for x in reversed(xs)]
        return [svg_polygon([self.area.from_unit(x, y) for x, y in top + bottom], self.colour)]


def svg_polygon(points, colour):
    r, g, b = colour
    coords = " ".join(f"{u * 256:.2f},{v * 256:.2f}" for u, v in points)
    return f'<polygon fill="#{r:02x}{g:02x}{b:02x}" points="{coords}"/>'


def painted(shapes):
    """The drawing of a list of shapes painted in order, the last one on top."""
    top_first = shapes[::-1]

    def draw(u, v):
        for shape in top_first:
            if shape.contains(u, v):
                return shape.colour
        return None
    return draw


# The program's icon: a display screen in a bevelled frame, lit from the top left, showing
# a white wave over a green grid. The .ico, the PNGs and the SVG are all drawn from this.
OSCILLOSCOPE_SCREEN = Rect(0.14, 0.22, 0.86, 0.78, BLACK)
OSCILLOSCOPE = [
    Rect(0.02, 0.1, 0.98, 0.9, SILVER),
    Rect(0.93, 0.1, 0.98, 0.9, GREY),
    Rect(0.02, 0.85, 0.98, 0.9, GREY),
    Rect(0.02, 0.1, 0.07, 0.9, WHITE),
    Rect(0.02, 0.1, 0.98, 0.15, WHITE),
    OSCILLOSCOPE_SCREEN,
    Grid(OSCILLOSCOPE_SCREEN, 4, 0.09, GREEN),
    Band(OSCILLOSCOPE_SCREEN, lambda x: 0.5 - 0.36 * math.sin(x * 2 * math.pi * 1.5), 0.11, WHITE),
]
oscilloscope = painted(OSCILLOSCOPE)


def lightbulb(u, v):
    if in_circle(u, v, 0.4, 0.26, 0.08):
        return WHITE
    if in_circle(u, v, 0.5, 0.36, 0.3):
        return YELLOW
    if inside_polygon(u, v, [(0.3, 0.52), (0.7, 0.52), (0.62, 0.68), (0.38, 0.68)]):
        return YELLOW
    if in_rect(u, v, 0.36, 0.68, 0.64, 0.88):
        stripe = int((v - 0.68) / 0.05) % 2
        return GREY if stripe else SILVER
    if in_rect(u, v, 0.43, 0.88, 0.57, 0.95):
        return GREY
    return None


def globe_icon(u, v):
    return globe(u, v, 0.5, 0.5, 0.47)


def open_book(u, v):
    left = [(0.04, 0.22), (0.48, 0.3), (0.48, 0.86), (0.04, 0.78)]
    right = [(0.52, 0.3), (0.96, 0.22), (0.96, 0.78), (0.52, 0.86)]
    if in_rect(u, v, 0.46, 0.28, 0.54, 0.9):
        return GREY
    for page, x0, x1 in ((left, 0.1, 0.42), (right, 0.58, 0.9)):
        if inside_polygon(u, v, page):
            # Lines of text run parallel to the page's slanted top edge.
            slope = 0.08 / 0.44 * (1 if page is left else -1)
            base = v - (u - (0.04 if page is left else 0.52)) * slope
            if x0 <= u <= x1 and 0.34 <= base <= 0.74 and int((base - 0.34) / 0.08) % 2 == 0:
                return GREY
            return WHITE
    return None


def trefoil(u, v):
    if not in_circle(u, v, 0.5, 0.5, 0.47):
        return None
    x, y = u - 0.5, 0.5 - v
    r = math.hypot(x, y)
    if r < 0.08:
        return YELLOW
    angle = math.degrees(math.atan2(y, x)) % 360
    for centre in (90, 210, 330):
        if abs((angle - centre + 180) % 360 - 180) <= 30 and 0.13 <= r <= 0.42:
            return YELLOW
    return BLACK


def shuttle(u, v):
    # Boosters far to either side, with pointed grey tips.
    for bx in (0.11, 0.89):
        if abs(u - bx) <= 0.06 and 0.3 <= v <= 0.92:
            return WHITE if abs(u - bx) < 0.04 else GREY
        if inside_polygon(u, v, [(bx - 0.06, 0.3), (bx, 0.17), (bx + 0.06, 0.3)]):
            return GREY
    # The orbiter: a white nose ringed in dark red, a blue cockpit, body and delta wings.
    if v < 0.24 and in_circle(u, v, 0.5, 0.24, 0.13):
        return WHITE if in_circle(u, v, 0.5, 0.24, 0.085) else MAROON
    if in_rect(u, v, 0.4, 0.24, 0.6, 0.88):
        if in_rect(u, v, 0.44, 0.26, 0.56, 0.34):
            return BLUE
        return WHITE
    if inside_polygon(u, v, [(0.4, 0.46), (0.22, 0.86), (0.4, 0.86)]) or \
       inside_polygon(u, v, [(0.6, 0.46), (0.78, 0.86), (0.6, 0.86)]):
        return GREY
    if in_rect(u, v, 0.43, 0.88, 0.57, 0.96):
        return GREY
    return None


# A 5 x 7 font, just for the word on the shared picture.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
}
WORD = "AMBREL"


def palette256():
    """The 16 standard colours, a 6 x 6 x 6 colour cube, then greys: 256 different colours."""
    colours = list(VGA16)
    for r in range(6):
        for g in range(6):
            for b in range(6):
                if (r * 51, g * 51, b * 51) not in colours:
                    colours.append((r * 51, g * 51, b * 51))
    level = 4
    while len(colours) < 256:
        if (level, level, level) not in colours:
            colours.append((level, level, level))
        level += 7
    assert len(colours) == 256 and len(set(colours)) == 256
    return colours


def nearest(colour, palette):
    return min(range(len(palette)), key=lambda i: sum((a - b) ** 2 for a, b in zip(colour, palette[i])))


# The shared picture's size at 100 %, and the finer scales it is also drawn at.
SHARED_SIZE = (78, 79)
SHARED_SCALES = (1.5, 2)


def shared_picture(scale=1):
    """The globe on a dark grey square, with the word across its middle, as palette indices;
    at a scale above 1 it is drawn that much finer, with as many more pixels as cover the
    same place on the screen."""
    width, height = (math.ceil(n * scale) for n in SHARED_SIZE)
    palette = palette256()
    dark = (64, 64, 64)
    sub = 3
    pixels = []
    for y in range(height):
        row = []
        for x in range(width):
            acc = [0, 0, 0]
            for sy in range(sub):
                for sx in range(sub):
                    u = (x + (sx + 0.5) / sub) / width
                    v = (y + (sy + 0.5) / sub) / height
                    c = globe(u, v, 0.5, 0.5, 0.44, ocean=(0, 70, 200), land=(40, 200, 40)) or dark
                    acc = [a + b for a, b in zip(acc, c)]
            row.append(tuple(a // (sub * sub) for a in acc))
        pixels.append(row)
    # The word, white with a dark edge so it reads on ocean and land alike; each dot of the
    # font is `dot` pixels square, and the edge `edge` pixels wide.
    dot = (2 if len(WORD) * 6 * 2 <= SHARED_SIZE[0] - 4 else 1) * scale
    assert dot == int(dot), "the font's dots are whole pixels"
    dot, edge = int(dot), int(scale + 0.5)
    text_w = (len(WORD) * 6 - 1) * dot
    x0 = (width - text_w) // 2
    y0 = (height - 7 * dot) // 2
    ink = set()
    for i, ch in enumerate(WORD):
        for gy, bits in enumerate(FONT[ch]):
            for gx, bit in enumerate(bits):
                if bit == "1":
                    for dy in range(dot):
                        for dx in range(dot):
                            ink.add((x0 + (i * 6 + gx) * dot + dx, y0 + gy * dot + dy))
    for (x, y) in ink:
        for dx in range(-edge, edge + 1):
            for dy in range(-edge, edge + 1):
                if (x + dx, y + dy) not in ink and 0 <= x + dx < width and 0 <= y + dy < height:
                    pixels[y + dy][x + dx] = (0, 0, 0)
    for (x, y) in ink:
        pixels[y][x] = (255, 255, 255)
    cache = {}
    indices = []
    for row in pixels:
        out = []
        for c in row:
            if c not in cache:
                cache[c] = nearest(c, palette)
            out.append(cache[c])
        indices.append(out)
    return palette, indices


def sampled(draw, size):
    """The drawing at size x size pixels, each the colour at its centre (None: transparent)."""
    return [[draw((x + 0.5) / size, (y + 0.5) / size) for x in range(size)] for y in range(size)]


@functools.lru_cache(maxsize=None)  # the program's icon is drawn so for the .ico and the theme alike
def smoothed(draw, size, sub=4):
    """The drawing at size x size pixels, each the mean of sub x sub points spread over it,
    as RGBA: the edges of the figure fade into the transparent outside."""
    offsets = [(i + 0.5) / sub for i in range(sub)]
    rows = []
    for y in range(size):
        row = []
        vs = [(y + o) / size for o in offsets]
        for x in range(size):
            us = [(x + o) / size for o in offsets]
            hits = [c for c in (draw(u, v) for v in vs for u in us) if c is not None]
            if not hits:
                row.append((0, 0, 0, 0))
                continue
            rgb = tuple(round(sum(c[i] for c in hits) / len(hits)) for i in range(3))
            row.append(rgb + (round(255 * len(hits) / (sub * sub)),))
        rows.append(row)
    return rows


# The images of every icon, in the order the .ico holds them: the two shown at 100 % first,
# then those for finer screens and Windows' large views.
ICON_SIZES = (32, 16, 24, 48, 64, 256)


def icon_image(draw, size):
    """One image of an icon as the .ico holds it. Up to 32 pixels: 4-bit indices into VGA16,
    one crisp colour a pixel, and the mask. Larger, the edges are smoothed, which takes more
    than 16 colours: 32-bit colour with alpha, and at 256 pixels a PNG, as Windows keeps its
    largest icons."""
    if size > 32:
        rows = smoothed(draw, size)
        if size >= 256:
            return png_bytes(rows)
        return truecolour_icon_image(rows)
    rows = [[None if c is None else VGA16.index(c) for c in row] for row in sampled(draw, size)]
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    pal = b"".join(struct.pack("BBBB", b, g, r, 0) for (r, g, b) in VGA16)
    xor_stride = ((size * 4 + 31) // 32) * 4
    and_stride = ((size + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray(xor_stride)
        bits = bytearray(and_stride)
        for x, idx in enumerate(row):
            value = 0 if idx is None else idx
            line[x // 2] |= value << (4 if x % 2 == 0 else 0)
            if idx is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        xor += line
        mask += bits
    return header + pal + bytes(xor) + bytes(mask)


def truecolour_icon_image(rows):
    """A 32-bit icon image of rows of (r, g, b, a), with the mask of its fully clear pixels."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    and_stride = ((size + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(rows):  # bottom-up
        bits = bytearray(and_stride)
        for x, (r, g, b, a) in enumerate(row):
            xor += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(xor) + bytes(mask)


def ico_bytes(draw):
    images = [icon_image(draw, size) for size in ICON_SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(ICON_SIZES, images):
        colours, bits = (16, 4) if size <= 32 else (0, 32)
        out += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def png_bytes(rows):
    """An 8-bit RGBA PNG of rows of (r, g, b, a), unfiltered."""
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + \
        chunk(b"IEND", b"")


def png_rows(data):
    """The rows of a PNG that png_bytes wrote, for comparing drawings rather than bytes."""
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IHDR":
            width, height = struct.unpack(">II", data[at + 8:at + 16])
        elif kind == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = 1 + 4 * width
    return [raw[y * stride:(y + 1) * stride] for y in range(height)]


# The sizes desktops look for in the icon theme. Up to 32 pixels the icon is drawn as the
# .ico's images are, one crisp colour a pixel (at 16 and 32 they are those very images);
# larger, the edges are smoothed.
THEME_ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def theme_icon(draw, size):
    if size <= 32:
        return [[(0, 0, 0, 0) if c is None else c + (255,) for c in row] for row in sampled(draw, size)]
    return smoothed(draw, size)


def svg_text(shapes):
    body = "\n".join("  " + element for shape in shapes for element in shape.svg())
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!-- SPDX-License-Identifier: MIT -->\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">\n'
            f"{body}\n</svg>\n")


def bmp8_bytes(palette, indices):
    height = len(indices)
    width = len(indices[0])
    stride = (width + 3) & ~3
    pixel_data = bytearray()
    for row in reversed(indices):
        pixel_data += bytes(row) + bytes(stride - width)
    pal = b"".join(struct.pack("BBBB", b, g, r, 0) for (r, g, b) in palette)
    offset = 14 + 40 + len(pal)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixel_data), 3780, 3780, 256, 0)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(pixel_data), 0, 0, offset)
    return file_header + info + pal + bytes(pixel_data)


def pictures():
    """Every file this draws, by name."""
    out = {}
    for name, draw in (("oscilloscope", oscilloscope), ("lightbulb", lightbulb), ("globe", globe_icon),
                       ("book", open_book), ("trefoil", trefoil), ("shuttle", shuttle)):
        out[f"{name}.ico"] = ico_bytes(draw)
    for size in THEME_ICON_SIZES:
        out[f"oscilloscope-{size}.png"] = png_bytes(theme_icon(oscilloscope, size))
    out["oscilloscope.svg"] = svg_text(OSCILLOSCOPE).encode()
    out["globeword.bmp"] = bmp8_bytes(*shared_picture())
    for scale in SHARED_SCALES:
        out[f"globeword@{scale:g}x.bmp"] = bmp8_bytes(*shared_picture(scale))
    return out


def ico_parts(data):
    """Each image of an .ico: its directory entry but for where the image lies and how long
    it is, and the image, a PNG by its rows."""
    count = struct.unpack_from("<H", data, 4)[0]
    parts = []
    for i in range(count):
        entry = data[6 + 16 * i:6 + 16 * i + 8]
        length, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        image = data[offset:offset + length]
        parts.append((entry, png_rows(image) if image.startswith(b"\x89PNG") else image))
    return data[:6], parts


def same_picture(name, a, b):
    # A PNG's compressed bytes depend on the zlib that wrote it; its pixels do not. So do the
    # lengths and places in an .ico that holds a PNG.
    if name.endswith(".png"):
        return png_rows(a) == png_rows(b)
    if name.endswith(".ico"):
        try:
            return ico_parts(a) == ico_parts(b)
        except (struct.error, zlib.error, UnboundLocalError):
            return False
    return a == b


def main():
    args = sys.argv[1:]
    check = bool(args) and args[0] == "--check"
    if check:
        args = args[1:]
    out = Path(args[0] if args else Path(__file__).parent / "pictures")
    if check:
        stale = [name for name, data in pictures().items()
                 if not (out / name).is_file() or not same_picture(name, (out / name).read_bytes(), data)]
        for name in stale:
            print(f"{out / name} is not what make_pictures.py draws", file=sys.stderr)
        sys.exit(1 if stale else 0)
    out.mkdir(parents=True, exist_ok=True)
    for name, data in pictures().items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
