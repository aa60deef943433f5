#!/usr/bin/env python3
"""Draws the program icon (a magnifying glass over a bug) in the 16 standard colours, 32 x 32
and 16 x 16, and writes ui/resources/talmoro-32.png, talmoro-16.png and talmoro.ico."""
import math
import os
import struct
import zlib

# The 16 standard colours, in their usual order.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, OLIVE, NAVY, RED, AQUA, WHITE = 0, 3, 4, 9, 14, 15
# Magenta does not occur in the drawing and stands for the transparent background.
CLEAR = 13


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def pixel(size, x, y):
    """The colour of pixel (x, y) of the icon `size` pixels wide, drawn on a 32-unit grid."""
    s = size / 32.0
    line = 1 / s  # one pixel, in units
    large = size > 16
    px, py = (x + 0.5) / s, (y + 0.5) / s
    cx, cy, radius = 12.5, 12.5, 10.5
    ring = 2.5 if large else 2 * line
    d = math.hypot(px - cx, py - cy)
    if d <= radius - ring:
        # The bug under the glass: a red body with a black head (and legs where they fit).
        bx, by = px - cx, py - (cy + 1)
        if (bx / 3.2) ** 2 + (by / 4.2) ** 2 <= 1:
            return BLACK if abs(bx) < 0.6 and large else RED
        if bx * bx + (by + 5.5) ** 2 <= 2.6 * 2.6:
            return BLACK
        if large and any(abs(by - leg) < 0.55 and 3.0 <= abs(bx) <= 5.8 for leg in (-2.5, 0.5, 3.5)):
            return BLACK
        # A glint on the glass, up and to the left.
        if large and d >= radius - 5.5 and px < cx - 1 and py < cy - 1:
            return WHITE
        return AQUA
    if d <= radius:
        inner_edge = large and d < radius - ring + 0.9 * line
        return BLACK if d > radius - 0.9 * line or inner_edge else NAVY
    handle = segment_distance(px, py, 20.5, 20.5, 29.5, 29.5)
    if handle <= 2.6:
        return BLACK if handle > 2.6 - line else OLIVE
    return CLEAR


def draw(size):
    return [[pixel(size, x, y) for x in range(size)] for y in range(size)]


def png(image):
    size = len(image)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(
        b"\0" + bytes((row[i] << 4) | row[i + 1] for i in range(0, size, 2)) for row in image
    )
    alpha = bytes(0 if i == CLEAR else 255 for i in range(len(PALETTE)))
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 4, 3, 0, 0, 0))
        + chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
        + chunk(b"tRNS", alpha)
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def ico_image(image):
    """A 16-colour device-independent bitmap with its transparency mask, rows bottom up."""
    size = len(image)

    def padded(row):
        return row + b"\0" * (-len(row) % 4)

    colours = b"".join(
        padded(bytes(((0 if row[i] == CLEAR else row[i]) << 4)
                     | (0 if row[i + 1] == CLEAR else row[i + 1]) for i in range(0, size, 2)))
        for row in reversed(image)
    )
    mask = b"".join(
        padded(bytes(
            sum(0x80 >> b for b in range(8) if row[i + b] == CLEAR) for i in range(0, size, 8)))
        for row in reversed(image)
    )
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(colours) + len(mask),
                         0, 0, 16, 0)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    return header + palette + colours + mask


def ico(images):
    entries, data = b"", b""
    offset = 6 + 16 * len(images)
    for image in images:
        body = ico_image(image)
        size = len(image)
        entries += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(body), offset + len(data))
        data += body
    return struct.pack("<HHH", 0, 1, len(images)) + entries + data


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui", "resources")
    images = {size: draw(size) for size in (32, 16)}
    for size, image in images.items():
        with open(os.path.join(out, f"talmoro-{size}.png"), "wb") as f:
            f.write(png(image))
    with open(os.path.join(out, "talmoro.ico"), "wb") as f:
        f.write(ico([images[32], images[16]]))


if __name__ == "__main__":
    main()
