#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws Ambrel's icons and its shared picture, and writes them as .ico and .bmp files.

Every picture is a function from a point (u, v) in the unit square to a colour, or None
where the figure is not (the transparent outside). The same function is sampled at 32 x 32
and at 16 x 16, so both images of an icon show the same drawing. Icons use the 16 standard
colours at 4 bits per pixel with a transparency mask; the shared picture is 8 bits per pixel
with a 256-colour palette. The output is committed; run this again after changing a drawing:

    python3 resources/make_pictures.py resources/pictures
"""

import math
import struct
import sys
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


def oscilloscope(u, v):
    if not in_rect(u, v, 0.02, 0.1, 0.98, 0.9):
        return None
    # Bevelled frame: light on the top and left, dark on the bottom and right.
    if not in_rect(u, v, 0.14, 0.22, 0.86, 0.78):
        if u < 0.07 or v < 0.15:
            return WHITE
        if u > 0.93 or v > 0.85:
            return GREY
        return SILVER
    x = (u - 0.14) / 0.72
    y = (v - 0.22) / 0.56
    wave = 0.5 - 0.36 * math.sin(x * 2 * math.pi * 1.5)
    if abs(y - wave) < 0.11:
        return WHITE
    if min(abs(x * 4 - round(x * 4)), abs(y * 4 - round(y * 4))) < 0.09:
        return GREEN
    return BLACK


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


def shared_picture(width=78, height=79):
    """The globe on a dark grey square, with the word across its middle, as palette indices."""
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
    # The word, white with a dark edge so it reads on ocean and land alike.
    scale = 2 if len(WORD) * 6 * 2 <= width - 4 else 1
    text_w = (len(WORD) * 6 - 1) * scale
    x0 = (width - text_w) // 2
    y0 = (height - 7 * scale) // 2
    ink = set()
    for i, ch in enumerate(WORD):
        for gy, bits in enumerate(FONT[ch]):
            for gx, bit in enumerate(bits):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            ink.add((x0 + (i * 6 + gx) * scale + dx, y0 + gy * scale + dy))
    for (x, y) in ink:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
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


def icon_image(draw, size):
    """XOR and AND data of one icon image: 4-bit indices into VGA16, and the mask."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            c = draw((x + 0.5) / size, (y + 0.5) / size)
            row.append(None if c is None else VGA16.index(c))
        rows.append(row)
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


def write_ico(path, draw):
    images = [icon_image(draw, 32), icon_image(draw, 16)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((32, 16), images):
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    path.write_bytes(out + b"".join(images))


def write_bmp8(path, palette, indices):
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
    path.write_bytes(file_header + info + pal + bytes(pixel_data))


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent / "pictures")
    out.mkdir(parents=True, exist_ok=True)
    for name, draw in (("oscilloscope", oscilloscope), ("lightbulb", lightbulb), ("globe", globe_icon),
                       ("book", open_book), ("trefoil", trefoil), ("shuttle", shuttle)):
        write_ico(out / f"{name}.ico", draw)
    palette, indices = shared_picture()
    write_bmp8(out / "globeword.bmp", palette, indices)


if __name__ == "__main__":
    main()
