#!/usr/bin/env python3
"""Draws the program's icon, brindlemoor.ico: seven 32-bit images (16 to 256 pixels) of a gold moon over a
dark moor, stored as uncompressed DIBs so every Windows version reads them. Run it again after changing the
drawing; the .ico is committed."""
import math
import struct
import sys

SIZES = [16, 24, 32, 48, 64, 128, 256]
BACK = (0x23, 0x1D, 0x17)
HILL = (0x3B, 0x4A, 0x2E)
GOLD = (0xD9, 0xA4, 0x41)


def coverage(inside, x, y, samples=4):
    hits = 0
    for i in range(samples):
        for j in range(samples):
            if inside(x + (i + 0.5) / samples, y + (j + 0.5) / samples):
                hits += 1
    return hits / (samples * samples)


def pixel(size, x, y):
    s = float(size)
    radius = s * 0.18
    def in_square(px, py):
        dx = max(abs(px - s / 2) - (s / 2 - radius), 0)
        dy = max(abs(py - s / 2) - (s / 2 - radius), 0)
        return dx * dx + dy * dy <= radius * radius
    def in_moon(px, py):
        full = (px - s * 0.56) ** 2 + (py - s * 0.40) ** 2 <= (s * 0.24) ** 2
        bite = (px - s * 0.66) ** 2 + (py - s * 0.33) ** 2 <= (s * 0.20) ** 2
        return full and not bite
    def in_hill(px, py):
        return py >= s * (0.70 + 0.07 * math.sin(px / s * math.pi * 1.6 + 0.4))
    alpha = coverage(in_square, x, y)
    moon = coverage(in_moon, x, y)
    hill = coverage(in_hill, x, y)
    colour = [BACK[k] * (1 - hill) + HILL[k] * hill for k in range(3)]
    colour = [colour[k] * (1 - moon) + GOLD[k] * moon for k in range(3)]
    return tuple(int(round(c)) for c in colour) + (int(round(alpha * 255)),)


def dib(size):
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up
        row = bytearray()
        for x in range(size):
            r, g, b, a = pixel(size, x, y)
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # the alpha channel decides; the AND mask keeps everything
    return header + b''.join(rows) + mask


def main(path):
    images = [dib(size) for size in SIZES]
    out = bytearray(struct.pack('<HHH', 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for image in images:
        out += image
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'brindlemoor.ico')
