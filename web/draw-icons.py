#!/usr/bin/env python3
"""Draws the page's app icons: images/icon.svg's picture, a ball with its
shadow on a rounded square of sky, as PNG files at the sizes an installed
web app needs.

  draw-icons.py FOLDER     writes FOLDER/icon-192.png and icon-512.png, and
                           icon-maskable-512.png, whose sky fills the square
                           (a phone crops it to its own shape; the ball and
                           its shadow lie inside the middle circle of 80%
                           that every crop keeps)

Only the standard library: each pixel is the SVG's shapes and gradients
evaluated at its centre, the edges anti-aliased by their distance from the
pixel, and the same bytes come out on every run.
"""
import math
import os
import struct
import sys
import zlib

SKY_TOP, SKY_BOTTOM = (0x30, 0x40, 0x7a), (0x2b, 0x8a, 0x8f)
BALL_STOPS = [(0.0, (0xff, 0xf1, 0xe4)), (0.12, (0xff, 0xb2, 0x7e)), (0.55, (0xf4, 0x7a, 0x3e)),
              (0.9, (0xb9, 0x50, 0x1f)), (1.0, (0x9a, 0x41, 0x19))]
# In the SVG's 512-unit square: the ball, its focal point, the shadow.
BALL_X, BALL_Y, BALL_R = 256.0, 240.0, 152.0
FOCUS_X, FOCUS_Y = 104.0 + 0.34 * 304.0, 88.0 + 0.3 * 304.0
SHADOW_X, SHADOW_Y, SHADOW_RX, SHADOW_RY, SHADOW_ALPHA = 256.0, 420.0, 120.0, 26.0, 0.35


def lerp(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def ball_colour(t):
    """The radial gradient's colour at t (0 at the focus, 1 on the rim)."""
    for (t0, c0), (t1, c1) in zip(BALL_STOPS, BALL_STOPS[1:]):
        if t <= t1:
            return lerp(c0, c1, (t - t0) / (t1 - t0))
    return BALL_STOPS[-1][1]


def ball_t(x, y):
    """SVG's focal radial gradient: the circles grow from the focus (t = 0)
    to the ball's outline (t = 1); t is the one through (x, y), the larger
    root of |q - t d| = t r, with q = p - focus and d = centre - focus."""
    qx, qy = x - FOCUS_X, y - FOCUS_Y
    dx, dy = BALL_X - FOCUS_X, BALL_Y - FOCUS_Y
    a = dx * dx + dy * dy - BALL_R * BALL_R  # negative: the focus is inside
    qd = qx * dx + qy * dy
    return min(1.0, (qd - math.sqrt(qd * qd - a * (qx * qx + qy * qy))) / a)


def coverage(distance, scale):
    """How much of a pixel a shape covers, from the signed distance of its
    centre to the shape's edge in SVG units (negative inside)."""
    return min(1.0, max(0.0, 0.5 - distance * scale))


def over(under, colour, alpha):
    """Source-over: straight RGB and alpha onto straight RGB and alpha."""
    (r, g, b, a) = under
    out = alpha + a * (1.0 - alpha)
    if out == 0.0:
        return (0.0, 0.0, 0.0, 0.0)
    mix = [(c * alpha + u * a * (1.0 - alpha)) / out for c, u in zip(colour, (r, g, b))]
    return (*mix, out)


def draw(size, maskable):
    scale = size / 512.0
    # The sky: the rounded square of the SVG, or the whole square.
    edge, radius = (0.0, 0.0) if maskable else (16.0, 96.0)
    half = 256.0 - edge
    rows = []
    for j in range(size):
        y = (j + 0.5) / scale
        sky = lerp(SKY_TOP, SKY_BOTTOM, min(1.0, max(0.0, (y - edge) / (512.0 - 2.0 * edge))))
        row = []
        for i in range(size):
            x = (i + 0.5) / scale
            # Rounded square: distance to a square shrunk by the radius, less it.
            qx, qy = abs(x - 256.0) - (half - radius), abs(y - 256.0) - (half - radius)
            outside = math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - radius
            pixel = (0.0, 0.0, 0.0, 0.0)
            pixel = over(pixel, sky, 1.0 if maskable else coverage(outside, scale))
            # The shadow's edge: the ellipse's implicit function over its gradient's length.
            ex, ey = (x - SHADOW_X) / SHADOW_RX, (y - SHADOW_Y) / SHADOW_RY
            k = math.hypot(ex, ey)
            if k < 1.2:
                gradient = math.hypot(ex / SHADOW_RX, ey / SHADOW_RY) / max(k, 1e-9)
                pixel = over(pixel, (0.0, 0.0, 0.0), SHADOW_ALPHA * coverage((k - 1.0) / max(gradient, 1e-9), scale))
            distance = math.hypot(x - BALL_X, y - BALL_Y) - BALL_R
            if distance * scale < 0.5:
                pixel = over(pixel, ball_colour(ball_t(x, y)), coverage(distance, scale))
            row.append(pixel)
        rows.append(row)
    return rows


def png(rows, alpha):
    """An 8-bit RGB or RGBA PNG, each row filtered by the filter (none, Sub
    or Up) that leaves the smallest sum of bytes, a common and cheap guess
    at what deflates best."""
    channels = 4 if alpha else 3
    raw = bytearray()
    previous = None
    for row in rows:
        # Colours are 0 to 255, coverage 0 to 1.
        line = bytes(min(255, int(c * s + 0.5)) for pixel in row
                     for c, s in zip(pixel[:channels], (1.0, 1.0, 1.0, 255.0)))
        candidates = [(0, line),
                      (1, bytes((line[n] - (line[n - channels] if n >= channels else 0)) & 255 for n in range(len(line))))]
        if previous is not None:
            candidates.append((2, bytes((a - b) & 255 for a, b in zip(line, previous))))
        kind, data = min(candidates, key=lambda c: sum(b if b < 128 else 256 - b for b in c[1]))
        raw.append(kind)
        raw += data
        previous = line

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    header = struct.pack('>IIBBBBB', len(rows[0]), len(rows), 8, 6 if alpha else 2, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(raw), 9))
            + chunk(b'IEND', b''))


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: draw-icons.py FOLDER')
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, size, maskable in [('icon-192.png', 192, False), ('icon-512.png', 512, False),
                                 ('icon-maskable-512.png', 512, True)]:
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(png(draw(size, maskable), alpha=not maskable))


if __name__ == '__main__':
    main()
