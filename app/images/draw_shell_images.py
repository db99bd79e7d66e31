#!/usr/bin/python3
"""Draws the settings program's own logo (window icon) into this folder.

Run with the system Python (it needs python3-pil):  /usr/bin/python3 draw_shell_images.py
"""
import os
from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))


def logo_stacked():
    # A ringed bar over the word, black on transparent, stacked for a square icon.
    size = 128
    img = Image.new('RGBA', (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse([34, 6, 94, 66], outline='black', width=7)
    d.rectangle([58, 16, 70, 56], fill='black')
    font = ImageFont.load_default()
    w, h = font.getbbox("HALVO")[2:]
    tile = Image.new('L', (w, h), 0)
    ImageDraw.Draw(tile).text((0, 0), "HALVO", font=font, fill=255)
    scale = 3
    tile = tile.resize((w * scale, h * scale), Image.NEAREST)
    img.paste(Image.new('RGBA', tile.size, (0, 0, 0, 255)), ((size - tile.width) // 2, 82), tile)
    img.save(os.path.join(HERE, 'Halvo_Logo_Stacked_K.png'))


if __name__ == '__main__':
    logo_stacked()
