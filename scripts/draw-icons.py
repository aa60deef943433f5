#!/usr/bin/env python3
"""Draws the program icon (a magnifying glass over a bug) and writes it to ui/resources/:

- talmoro-32.png, talmoro-16.png and talmoro.ico: the program's own icon, 32 x 32 and 16 x 16
  in the 16 standard colours;
- talmoro-48.png ... talmoro-256.png: the same drawing for the desktop's larger sizes, smoothed
  (each pixel the mean of 4 x 4 samples), with full colour and transparency;
- talmoro.svg: the same shapes as a scalable drawing."""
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


# The drawing, on a 32-unit grid: the glass (centre, outer radius, ring width), the bug inside
# it (body half-axes, head radius, legs) and the handle (from, to, half width).
CX, CY, RADIUS, RING = 12.5, 12.5, 10.5, 2.5
BODY_RX, BODY_RY, BODY_DY = 3.2, 4.2, 1.0
HEAD_DY, HEAD_R = -5.5, 2.6
LEG_YS, LEG_HALF_HEIGHT, LEG_FROM, LEG_TO = (-2.5, 0.5, 3.5), 0.55, 3.0, 5.8
STRIPE_HALF_WIDTH = 0.6
GLINT_WIDTH = 5.5
HANDLE_FROM, HANDLE_TO, HANDLE_HALF_WIDTH = (20.5, 20.5), (29.5, 29.5), 2.6
# The outline of the larger drawings, in units (the 16-colour ones draw it one pixel wide).
SMOOTH_LINE = 0.75
SMOOTH_SAMPLES = 4
SMOOTH_SIZES = (48, 64, 128, 256)


def colour_at(px, py, line, large):
    """The colour index at point (px, py) of the grid; `line` is the outline width in units."""
    cx, cy, radius = CX, CY, RADIUS
    ring = RING if large else 2 * line
    d = math.hypot(px - cx, py - cy)
    if d <= radius - ring:
        # The bug under the glass: a red body with a black head (and legs where they fit).
        bx, by = px - cx, py - (cy + BODY_DY)
        if (bx / BODY_RX) ** 2 + (by / BODY_RY) ** 2 <= 1:
            return BLACK if abs(bx) < STRIPE_HALF_WIDTH and large else RED
        if bx * bx + (by - HEAD_DY) ** 2 <= HEAD_R * HEAD_R:
            return BLACK
        if large and any(abs(by - leg) < LEG_HALF_HEIGHT and LEG_FROM <= abs(bx) <= LEG_TO
                         for leg in LEG_YS):
            return BLACK
        # A glint on the glass, up and to the left.
        if large and d >= radius - GLINT_WIDTH and px < cx - 1 and py < cy - 1:
            return WHITE
        return AQUA
    if d <= radius:
        inner_edge = large and d < radius - ring + 0.9 * line
        return BLACK if d > radius - 0.9 * line or inner_edge else NAVY
    handle = segment_distance(px, py, *HANDLE_FROM, *HANDLE_TO)
    if handle <= HANDLE_HALF_WIDTH:
        return BLACK if handle > HANDLE_HALF_WIDTH - line else OLIVE
    return CLEAR


def pixel(size, x, y):
    """The colour index of pixel (x, y) of the 16-colour icon `size` pixels wide."""
    s = size / 32.0
    return colour_at((x + 0.5) / s, (y + 0.5) / s, 1 / s, size > 16)


def draw(size):
    return [[pixel(size, x, y) for x in range(size)] for y in range(size)]


def draw_smooth(size):
    """Rows of (r, g, b, a) pixels, each the mean of SMOOTH_SAMPLES squared samples."""
    s = size / 32.0
    n = SMOOTH_SAMPLES
    image = []
    for y in range(size):
        row = []
        for x in range(size):
            samples = [colour_at((x + (i + 0.5) / n) / s, (y + (j + 0.5) / n) / s, SMOOTH_LINE, True)
                       for j in range(n) for i in range(n)]
            solid = [PALETTE[c] for c in samples if c != CLEAR]
            if not solid:
                row.append((0, 0, 0, 0))
                continue
            mean = tuple(round(sum(c[k] for c in solid) / len(solid)) for k in range(3))
            row.append(mean + (round(255 * len(solid) / len(samples)),))
        image.append(row)
    return image


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png(image):
    """A 4-bit palette PNG of a 16-colour image."""
    size = len(image)
    chunk = png_chunk
    raw = b"".join(
        b"\0" + bytes((row[i] << 4) | row[i + 1] for i in range(0, size, 2)) for row in image
    )
    alpha = bytes(0 if i == CLEAR else 255 for i in range(len(PALETTE)))
    return (
        PNG_SIGNATURE
        + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 4, 3, 0, 0, 0))
        + chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
        + chunk(b"tRNS", alpha)
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def png_rgba(image):
    """An 8-bit RGBA PNG of rows of (r, g, b, a) pixels."""
    size = len(image)
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in image)
    return (
        PNG_SIGNATURE
        + png_chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
        + png_chunk(b"IDAT", zlib.compress(raw, 9))
        + png_chunk(b"IEND", b"")
    )


def svg():
    """The drawing as SVG shapes, painted back to front in the order colour_at tests them."""
    def colour(index):
        return "#%02x%02x%02x" % PALETTE[index]

    line = SMOOTH_LINE
    inner = RADIUS - RING
    body_cy = CY + BODY_DY
    (hx0, hy0), (hx1, hy1) = HANDLE_FROM, HANDLE_TO
    legs = "".join(
        f'<rect x="{x:g}" y="{body_cy + leg - LEG_HALF_HEIGHT:g}" width="{LEG_TO - LEG_FROM:g}" '
        f'height="{2 * LEG_HALF_HEIGHT:g}" fill="{colour(BLACK)}"/>'
        for leg in LEG_YS for x in (CX - LEG_TO, CX + LEG_FROM))
    glint_inner = RADIUS - GLINT_WIDTH
    shapes = [
        f'<line x1="{hx0}" y1="{hy0}" x2="{hx1}" y2="{hy1}" stroke="{colour(BLACK)}" '
        f'stroke-width="{2 * HANDLE_HALF_WIDTH:g}" stroke-linecap="round"/>',
        f'<line x1="{hx0}" y1="{hy0}" x2="{hx1}" y2="{hy1}" stroke="{colour(OLIVE)}" '
        f'stroke-width="{2 * (HANDLE_HALF_WIDTH - line):g}" stroke-linecap="round"/>',
        f'<circle cx="{CX}" cy="{CY}" r="{RADIUS}" fill="{colour(BLACK)}"/>',
        f'<circle cx="{CX}" cy="{CY}" r="{RADIUS - 0.9 * line:g}" fill="{colour(NAVY)}"/>',
        f'<circle cx="{CX}" cy="{CY}" r="{inner + 0.9 * line:g}" fill="{colour(BLACK)}"/>',
        f'<circle cx="{CX}" cy="{CY}" r="{inner:g}" fill="{colour(AQUA)}"/>',
        f'<circle cx="{CX}" cy="{CY}" r="{(glint_inner + inner) / 2:g}" fill="none" '
        f'stroke="{colour(WHITE)}" stroke-width="{inner - glint_inner:g}" clip-path="url(#glint)"/>',
        legs,
        f'<circle cx="{CX}" cy="{body_cy + HEAD_DY:g}" r="{HEAD_R}" fill="{colour(BLACK)}"/>',
        f'<ellipse cx="{CX}" cy="{body_cy:g}" rx="{BODY_RX}" ry="{BODY_RY}" fill="{colour(RED)}"/>',
        f'<rect x="{CX - STRIPE_HALF_WIDTH:g}" y="{body_cy - BODY_RY:g}" '
        f'width="{2 * STRIPE_HALF_WIDTH:g}" height="{2 * BODY_RY:g}" fill="{colour(BLACK)}" '
        f'clip-path="url(#body)"/>',
    ]
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32">\n'
        f'<defs><clipPath id="glint"><rect width="{CX - 1}" height="{CY - 1}"/></clipPath>'
        f'<clipPath id="body"><ellipse cx="{CX}" cy="{body_cy:g}" rx="{BODY_RX}" ry="{BODY_RY}"/>'
        '</clipPath></defs>\n'
        + "\n".join(shapes) + "\n</svg>\n"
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
    for size in SMOOTH_SIZES:
        with open(os.path.join(out, f"talmoro-{size}.png"), "wb") as f:
            f.write(png_rgba(draw_smooth(size)))
    with open(os.path.join(out, "talmoro.svg"), "w", encoding="ascii") as f:
        f.write(svg())


if __name__ == "__main__":
    main()
