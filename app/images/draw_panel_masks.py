#!/usr/bin/python3
"""Draws the two preview masks of the panel dialogs into this folder.

230 x 130, 1 bit per pixel, colour table black then white; white everywhere
but the area a panel leaves clear: the chip contacts (columns 25..57, rows
44..64 from the top) or the magnetic stripe (rows 9..46, full width).

Run:  python3 draw_panel_masks.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 230, 130


def write_mono_bmp(path, black):
    """black(x, y) with y from the top; rows stored bottom-up, 4-byte padded."""
    stride = (WIDTH + 31) // 32 * 4
    rows = []
    for y in range(HEIGHT - 1, -1, -1):
        row = bytearray(stride)
        for x in range(WIDTH):
            if not black(x, y):
                row[x >> 3] |= 0x80 >> (x & 7)
        rows.append(bytes(row))
    pixels = b"".join(rows)
    offset = 14 + 40 + 8
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 1, 0, len(pixels), 11811, 11811, 2, 0)
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    with open(path, "wb") as f:
        f.write(header + info + palette + pixels)


if __name__ == "__main__":
    write_mono_bmp(os.path.join(HERE, "Dv_Smartcard_4442_Small.bmp"),
                   lambda x, y: 25 <= x <= 57 and 44 <= y <= 64)
    write_mono_bmp(os.path.join(HERE, "Dv_Magstripe_small.bmp"),
                   lambda x, y: 9 <= y <= 46)
