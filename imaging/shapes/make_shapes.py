#!/usr/bin/env python3
"""Writes the built-in panel shapes of the driver's images folder.

Each shape is a 1-bit BMP of 1006 x 640 pixels (300 dpi, a CR80 card in
landscape, front side up, picture top-left first): 40-byte info header,
palette black then white, rows bottom-up from byte 62, 128 bytes a row.
A black pixel (bit 0) carries the panel; a white pixel (bit 1) is left free.

  Dv_Full                   the whole card
  Dv_Smartcard_4428[_180]   everything but the ISO 7816-2 contact area
  Dv_Magstripe[_180]        everything but the ISO 7811 magnetic-stripe band

The _180 forms are the same pictures turned by 180 degrees.

Usage: make_shapes.py [output folder]   (default: the folder of this script)
"""
import os
import struct
import sys

WIDTH = 1006
HEIGHT = 640
STRIDE = (WIDTH + 31) // 32 * 4
PX_PER_MM = 11811 / 1000.0  # 11811 pixels per metre


def mm(v):
    return int(round(v * PX_PER_MM))


# ISO 7816-2 contacts C1..C8 lie within 10.25..19.87 mm from the left edge
# and 19.23..28.55 mm from the top edge; 1 mm around them stays free too.
CHIP = (mm(10.25 - 1.0), mm(19.23 - 1.0), mm(19.87 + 1.0), mm(28.55 + 1.0))
# ISO 7811 stripe: its lower edge lies at most 15.82 mm below the top edge.
STRIPE = (0, 0, WIDTH, mm(16.5))


def picture(free_rect=None):
    """Rows top to bottom, each a list of bits (0 black, 1 white)."""
    rows = [[0] * WIDTH for _ in range(HEIGHT)]
    if free_rect:
        left, top, right, bottom = free_rect
        for y in range(top, bottom):
            for x in range(left, right):
                rows[y][x] = 1
    return rows


def turned(rows):
    return [list(reversed(r)) for r in reversed(rows)]


def bmp(rows):
    data = bytearray()
    for r in reversed(rows):  # bottom-up
        line = bytearray(STRIDE)
        for x, bit in enumerate(r):
            if bit:
                line[x >> 3] |= 0x80 >> (x & 7)
        data += line
    offset = 14 + 40 + 8
    header = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 1, 0, len(data),
                       11811, 11811, 2, 2)
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    return header + info + palette + bytes(data)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    chip = picture(CHIP)
    stripe = picture(STRIPE)
    shapes = {
        "Dv_Full.bmp": picture(),
        "Dv_Smartcard_4428.bmp": chip,
        "Dv_Smartcard_4428_180.bmp": turned(chip),
        "Dv_Magstripe.bmp": stripe,
        "Dv_Magstripe_180.bmp": turned(stripe),
    }
    for name, rows in shapes.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(bmp(rows))


if __name__ == "__main__":
    main()
