#!/usr/bin/python3
"""Draws the test-card pictures of the Card Setup page into this folder.

Run with the system Python (it needs python3-pil):  /usr/bin/python3 draw_testcard_images.py
Every card is 1006 x 640 pixels; its portrait form ("_P" before ".png") is
640 x 1006, the same card laid out upright.
"""
import os
from PIL import Image, ImageDraw

from draw_form_images import big_text

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 1006, 640


def barcode(d, x, y, w, h, ink):
    widths = [2, 4, 2, 6, 2, 2, 4, 2, 4, 6]
    bx, i = x, 3
    while bx < x + w - 6:
        bw = widths[i % len(widths)]
        d.rectangle([bx, y, bx + bw - 1, y + h - 1], fill=ink)
        bx += bw + widths[(i * 3) % len(widths)]
        i += 1


def portrait_box(d, x, y, w, h, face, body, frame):
    d.rectangle([x, y, x + w, y + h], outline=frame, width=4)
    cx = x + w // 2
    d.ellipse([cx - w // 5, y + h // 8, cx + w // 5, y + h // 8 + 2 * w // 5], fill=face)
    d.pieslice([x + w // 8, y + h // 2, x + w - w // 8, y + h + h // 3], 180, 360, fill=body)


def card(size, title, colours, side, kind):
    """kind: 'colour', 'half', 'mono', 'silver' or 'pearl'."""
    w, h = size
    upright = h > w
    img = Image.new('RGB', size, colours['paper'])
    d = ImageDraw.Draw(img)
    band = h // 6 if not upright else h // 9
    if kind == 'half':
        d.rectangle([0, 0, w // 2, h], fill=colours['band2'])
        d.rectangle([0, 0, w // 2, band], fill=colours['band'])
    else:
        d.rectangle([0, 0, w, band], fill=colours['band'])
        d.rectangle([0, h - band // 2, w, h], fill=colours['band2'])
    if kind == 'silver':
        for i in range(0, w, 24):
            d.line([i, band, i + band, band * 2], fill=colours['accent'], width=3)
    big_text(img, (24, band // 4), title, 4 if not upright else 3, colours['title'])
    if upright:
        pw, ph = w * 11 // 20, h * 2 // 5
        px, py = (w - pw) // 2, band + 30
        tx, ty = 40, py + ph + 40
    else:
        pw, ph = w // 4, h // 2
        px, py = 40, band + 40
        tx, ty = px + pw + 50, py + 10
    if side == 'front':
        portrait_box(d, px, py, pw, ph, colours['face'], colours['body'], colours['frame'])
        for n, label in enumerate(('NAME  SAMPLE CARD', 'ID    0000 0000', 'VALID 00/00')):
            big_text(img, (tx, ty + n * 56), label, 3, colours['text'])
    else:
        d.rectangle([0, band + 20, w, band + 20 + h // 8], fill=colours['stripe'])
        for n, label in enumerate(('RETURN TO SAMPLE', 'NOT A VALID CARD')):
            big_text(img, (40, band + 60 + h // 8 + n * 56), label, 3, colours['text'])
    barcode(d, 40, h - band // 2 - 120, w // 2, 90, colours['text'])
    big_text(img, (w - 200, h - band // 2 - 60), side.upper(), 3, colours['text'])
    return img


COLOUR = dict(paper=(250, 250, 245), band=(30, 90, 180), band2=(200, 40, 60), title=(255, 255, 255),
              face=(235, 190, 150), body=(60, 120, 80), frame=(40, 40, 40), text=(20, 20, 20),
              stripe=(60, 60, 60), accent=(200, 200, 60))
MONO = dict(paper=(255, 255, 255), band=(0, 0, 0), band2=(0, 0, 0), title=(255, 255, 255),
            face=(0, 0, 0), body=(0, 0, 0), frame=(0, 0, 0), text=(0, 0, 0),
            stripe=(0, 0, 0), accent=(0, 0, 0))
SILVER = dict(COLOUR, band=(150, 150, 160), band2=(110, 110, 120), accent=(190, 190, 200))
PEARL = dict(COLOUR, band=(120, 60, 150), band2=(60, 150, 160), accent=(230, 220, 240))

CARDS = [
    ('YMCKO_YMCKLL_Front', 'COLOUR CARD', COLOUR, 'front', 'colour'),
    ('Mono_Back_Side', 'MONO CARD', MONO, 'back', 'mono'),
    ('Half_Panel_Color', 'HALF PANEL', COLOUR, 'front', 'half'),
    ('YMCPKO_Front', 'PEARL CARD', PEARL, 'front', 'pearl'),
    ('YMCPKO_Back', 'PEARL CARD', PEARL, 'back', 'pearl'),
    ('KdO_Front', 'KDO CARD', MONO, 'front', 'mono'),
    ('SrDYMCKO_Front', 'SILVER CARD', SILVER, 'front', 'silver'),
    ('SrDYMCKO_Back', 'SILVER CARD', SILVER, 'back', 'silver'),
]


def main():
    for stem, title, colours, side, kind in CARDS:
        for suffix, size in (('', (W, H)), ('_P', (H, W))):
            img = card(size, title, colours, side, kind)
            # Few colours: a palette keeps the files small.
            img = img.convert('P', palette=Image.ADAPTIVE, colors=32)
            img.save(os.path.join(HERE, stem + suffix + '.png'), optimize=True)


if __name__ == '__main__':
    main()
