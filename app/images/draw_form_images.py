#!/usr/bin/python3
"""Draws the pictures of the properties window form into this folder.

Run with the system Python (it needs python3-pil):  /usr/bin/python3 draw_form_images.py
The BMP files are written as 24-bit BMP at the sizes the form is laid out for.
"""
import os
from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = ImageFont.load_default()


def save(img, name, **kw):
    path = os.path.join(HERE, name)
    if name.endswith('.bmp'):
        img = img.convert('RGB')          # 24 bits per pixel
    img.save(path, **kw)


def big_text(draw_on, xy, text, scale, fill):
    # The built-in font is small; draw it once and enlarge it.
    w, h = FONT.getbbox(text)[2:]
    tile = Image.new('L', (w, h), 0)
    ImageDraw.Draw(tile).text((0, 0), text, font=FONT, fill=255)
    tile = tile.resize((w * scale, h * scale), Image.NEAREST)
    draw_on.paste(Image.new('RGBA', tile.size, fill), xy, tile)


def barcode(d, x, y, w, h, seed=7):
    bx = x
    widths = [1, 2, 1, 3, 1, 1, 2, 1, 2, 3]
    i = seed
    while bx < x + w - 3:
        bw = widths[i % len(widths)]
        d.rectangle([bx, y, bx + bw - 1, y + h - 1], fill='black')
        bx += bw + widths[(i * 3) % len(widths)]
        i += 1


def person(d, x, y, w, h):
    d.rectangle([x, y, x + w - 1, y + h - 1], fill=(170, 200, 230))
    cx = x + w // 2
    d.ellipse([cx - w // 5, y + h // 6, cx + w // 5, y + h // 6 + 2 * w // 5], fill=(235, 190, 160))
    d.pieslice([x + w // 8, y + h * 3 // 5, x + w - w // 8, y + h + h // 2], 180, 360, fill=(40, 60, 120))


def logo_wide():
    img = Image.new('RGBA', (262, 82), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse([6, 11, 66, 71], outline='black', width=6)
    d.rectangle([30, 20, 42, 62], fill='black')
    big_text(img, (80, 22), "HALVO", 5, (0, 0, 0, 255))
    save(img, 'Halvo_Logo_K.png')


def printer_photo():
    img = Image.new('RGB', (202, 162), (236, 238, 242))
    d = ImageDraw.Draw(img)
    d.rectangle([0, 130, 201, 161], fill=(200, 203, 210))                  # desk
    d.rounded_rectangle([20, 40, 182, 136], 10, fill=(90, 94, 104))          # body
    d.rounded_rectangle([28, 30, 150, 60], 8, fill=(120, 124, 136))          # lid
    d.rectangle([40, 96, 150, 104], fill=(30, 30, 34))                       # output slot
    d.polygon([(52, 100), (138, 100), (146, 124), (44, 124)], fill=(250, 250, 250))  # card
    d.rectangle([158, 66, 174, 78], fill=(60, 200, 90))                      # status light
    d.rectangle([156, 84, 176, 90], fill=(40, 40, 46))
    save(img, 'dorvel_printer.jpg', quality=90)


def card_front():
    img = front_drawing()
    save(img, 'front.bmp')
    return img


def front_drawing():
    img = Image.new('RGB', (79, 51), (255, 255, 255))
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, 78, 50], outline=(60, 60, 60))
    d.rectangle([1, 1, 77, 9], fill=(30, 90, 170))                           # title band
    d.text((4, 0), "ID CARD", font=FONT, fill='white')
    for y in (16, 23, 30, 37):
        d.rectangle([5, y, 40 - (y % 3) * 4, y + 2], fill=(80, 80, 80))     # text lines
    person(d, 50, 13, 24, 32)
    return img


def card_back():
    save(back_drawing(80), 'back.bmp')


def back_drawing(width):
    img = Image.new('RGB', (width, 51), (255, 255, 255))
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, width - 1, 50], outline='black')
    d.rectangle([1, 5, width - 2, 15], fill='black')                         # magnetic stripe
    for y in (22, 28):
        d.rectangle([5, y, 38, y + 1], fill='black')
    barcode(d, 44, 34, 32, 12)
    return img


def card_previews():
    # The side previews of the Card Setup tab: each side turned by 180
    # degrees, and the portrait card (the landscape drawing stood on its
    # side), unturned and turned. All 79 x 51 or 51 x 79.
    front = front_drawing()
    back = back_drawing(79)
    save(front.rotate(180), 'front180.bmp')
    save(back.rotate(180), 'back180.bmp')
    front_p = front.rotate(90, expand=True)
    back_p = back.rotate(90, expand=True)
    save(front_p, 'frontportrait.bmp')
    save(back_p, 'backPortrait.bmp')
    save(front_p.rotate(180), 'front180portrait.bmp')
    save(back_p.rotate(180), 'back180portrait.bmp')


def magnetic(name, on):
    img = Image.new('RGB', (117, 74), (255, 255, 255))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([1, 1, 115, 72], 6, fill=(190, 190, 194), outline=(120, 120, 124))
    stripe = (0, 0, 0) if on else (225, 225, 228)
    d.rectangle([2, 8, 114, 22], fill=stripe)
    barcode(d, 66, 48, 42, 16)
    if not on:
        d.line([(40, 4), (76, 26)], fill=(200, 30, 30), width=3)
        d.line([(40, 26), (76, 4)], fill=(200, 30, 30), width=3)
    save(img, name)


def sample_card():
    img = Image.new('RGB', (168, 183), (250, 250, 246))
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, 167, 182], outline=(90, 90, 90))
    d.rectangle([1, 1, 166, 30], fill=(20, 110, 80))
    d.ellipse([6, 5, 26, 25], fill=(250, 200, 40))                           # logo
    d.text((32, 10), "CARD CLUB", font=FONT, fill='white')
    person(d, 10, 40, 60, 78)                                                # photograph
    d.text((80, 48), "JANE SAMPLE", font=FONT, fill='black')
    d.text((80, 64), "No 0042 7731", font=FONT, fill=(40, 40, 160))
    d.text((80, 80), "Valid 12/29", font=FONT, fill=(120, 30, 30))
    barcode(d, 12, 132, 144, 36)
    save(img, 'k_preview.bmp')


def photo_with_chart():
    img = Image.new('RGB', (168, 183))
    d = ImageDraw.Draw(img)
    for y in range(183):                                                     # sky to field
        if y < 110:
            c = (90 + y, 150 + y // 2, 235)
        else:
            c = (60, 140 - (y - 110) // 2, 50)
        d.line([(0, y), (167, y)], fill=c)
    d.ellipse([18, 20, 58, 60], fill=(255, 210, 60))                         # sun
    d.polygon([(0, 120), (50, 70), (100, 118)], fill=(110, 100, 90))         # hills
    d.polygon([(60, 118), (120, 62), (167, 112)], fill=(140, 128, 112))
    d.rectangle([30, 135, 70, 165], fill=(190, 40, 40))                      # red house
    d.polygon([(26, 136), (50, 118), (74, 136)], fill=(90, 40, 30))
    chart = [(255, 255, 0), (255, 0, 255), (0, 255, 255), (0, 0, 0),
             (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255),
             (64, 64, 64), (128, 128, 128), (192, 192, 192), (255, 128, 0)]
    for i, c in enumerate(chart):                                            # test chart, top right
        x, y = 112 + (i % 4) * 13, 4 + (i // 4) * 13
        d.rectangle([x, y, x + 12, y + 12], fill=c)
    d.rectangle([111, 3, 164, 43], outline='black')
    save(img, 'preview.bmp')


if __name__ == '__main__':
    logo_wide()
    printer_photo()
    card_front()
    card_back()
    card_previews()
    magnetic('magneticOn.bmp', True)
    magnetic('magneticOff.bmp', False)
    sample_card()
    photo_with_chart()
