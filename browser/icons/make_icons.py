#!/usr/bin/env python3
"""Draws the extension's icons (a keyhole on a rounded square) as PNGs beside this file."""
import math
import pathlib
import struct
import zlib

BACK = (31, 111, 235)
MARK = (255, 255, 255)


def coverage(x, y):
    """How much of the pixel-sized spot at (x, y), in 0..1 units, each shape covers."""
    r = 0.2  # corner radius of the square
    dx = max(r - x, 0, x - (1 - r))
    dy = max(r - y, 0, y - (1 - r))
    inside_square = dx * dx + dy * dy <= r * r
    hole = math.hypot(x - 0.5, y - 0.4) <= 0.17
    stem = abs(x - 0.5) <= 0.08 + (y - 0.45) * 0.12 and 0.4 <= y <= 0.78
    return inside_square, hole or stem


def draw(size):
    samples = 4
    rows = []
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            square = mark = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) / size
                    y = (py + (sy + 0.5) / samples) / size
                    s, m = coverage(x, y)
                    square += s
                    mark += s and m
            n = samples * samples
            alpha = square / n
            if square == 0:
                row += bytes(4)
                continue
            t = mark / square
            colour = [round(BACK[i] * (1 - t) + MARK[i] * t) for i in range(3)]
            row += bytes(colour + [round(alpha * 255)])
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    here = pathlib.Path(__file__).parent
    for size in (16, 32, 48, 128):
        (here / f"icon-{size}.png").write_bytes(draw(size))
