#!/usr/bin/env python3
"""Writes a sample two-sided card job as a CUPS raster stream.

Usage: cardraster.py OUT.ras [--copies N]

Page 1 is a colour front, page 2 a black-and-white back; each page is
1006 x 640 pixels, 24-bit RGB, 300 dpi, in the uncompressed raster format
(sync word "RaS3", written in this machine's byte order like libcups does).
"""

import argparse
import math
import struct
import sys

WIDTH, HEIGHT = 1006, 640
HEADER_SIZE = 1796


def page_header(copies):
    header = bytearray(HEADER_SIZE)
    header[0:len(b"PlainCard")] = b"PlainCard"          # MediaClass

    def put(offset, value):
        struct.pack_into("=I", header, offset, value)

    put(276, 300)                # HWResolution
    put(280, 300)
    put(340, copies)             # NumCopies
    put(352, 243)                # PageSize, points
    put(356, 153)
    put(372, WIDTH)              # cupsWidth
    put(376, HEIGHT)             # cupsHeight
    put(384, 8)                  # cupsBitsPerColor
    put(388, 24)                 # cupsBitsPerPixel
    put(392, WIDTH * 3)          # cupsBytesPerLine
    put(396, 0)                  # cupsColorOrder: chunked
    put(400, 1)                  # cupsColorSpace: RGB
    put(420, 3)                  # cupsNumColors
    struct.pack_into("=ff", header, 428, 243.0, 153.0)   # cupsPageSize
    return bytes(header)


def front_row(y):
    """A blue-to-teal card with a red disc, a yellow band and a black name bar."""
    row = bytearray(WIDTH * 3)
    for x in range(WIDTH):
        t = x / (WIDTH - 1)
        r, g, b = int(20 + 30 * t), int(60 + 140 * t), int(190 - 40 * t)
        if 560 <= y < 600:
            r, g, b = 250, 210, 20
        if math.hypot(x - 220, y - 260) < 150:
            r, g, b = 215, 30, 45
        if 430 <= x < 940 and 120 <= y < 170:
            r, g, b = 0, 0, 0
        if 430 <= x < 800 and 200 <= y < 230:
            r, g, b = 0, 0, 0
        row[3 * x:3 * x + 3] = bytes((r, g, b))
    return bytes(row)


def back_row(y):
    """Black text lines and a bar code on white."""
    white, black = b"\xff\xff\xff", b"\x00\x00\x00"
    row = bytearray(white * WIDTH)
    lines = ((60, 90, 60, 700), (120, 150, 60, 520), (180, 210, 60, 610))
    for top, bottom, left, right in lines:
        if top <= y < bottom:
            row[3 * left:3 * right] = black * (right - left)
    if 420 <= y < 580:
        x, i = 80, 0
        while x < 920:
            bar = 3 + (i * 7) % 9
            if i % 2 == 0:
                row[3 * x:3 * (x + bar)] = black * bar
            x += bar
            i += 1
    return bytes(row)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--copies", type=int, default=1)
    args = parser.parse_args(argv[1:])
    with open(args.out, "wb") as f:
        f.write(struct.pack("=I", 0x52615333))  # "RaS3"
        for make_row in (front_row, back_row):
            f.write(page_header(max(args.copies, 1)))
            for y in range(HEIGHT):
                f.write(make_row(y))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
