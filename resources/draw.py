#!/usr/bin/python3
"""Draws the window's icon and bitmaps at their exact sizes and depths, and
the desktop's application icon (SVG, and PNGs rendered from it).

Needs Debian's python3-pil, fonts-noto-cjk and librsvg2-bin. Run from
anywhere; writes into this folder. The outputs are committed, so a build
never runs this.
"""
import math
import os
import struct
import subprocess

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
CJK = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc"
CJK_REGULAR = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"
SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
SC = 2  # index of the Simplified Chinese face in the Noto CJK collection
BLUE = (0, 60, 200)
DEEP = (0, 40, 140)
WHITE = (255, 255, 255)


def rows_bottom_up(image):
    w, h = image.size
    return [[image.getpixel((x, y)) for x in range(w)] for y in reversed(range(h))]


def bmp24_pixels(image):
    out = b""
    for row in rows_bottom_up(image.convert("RGB")):
        line = b"".join(struct.pack("BBB", b, g, r) for r, g, b in row)
        out += line + b"\0" * (-len(line) % 4)
    return out


def info_header(w, h, bpp, colors=0, image_size=0):
    return struct.pack("<IiiHHIIiiII", 40, w, h, 1, bpp, 0, image_size,
                       3780, 3780, colors, colors)


def write_bmp24(image, name):
    w, h = image.size
    pixels = bmp24_pixels(image)
    header = info_header(w, h, 24, image_size=len(pixels))
    offset = 14 + len(header)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset))
        f.write(header + pixels)


def write_bmp4(image, name):
    """A 16-colour bitmap: the image is quantised to at most 16 colours."""
    pal_image = image.convert("RGB").quantize(colors=16)
    palette = pal_image.getpalette()[: 16 * 3]
    palette += [0] * (48 - len(palette))
    w, h = pal_image.size
    pixels = b""
    for y in reversed(range(h)):
        nibbles = [pal_image.getpixel((x, y)) for x in range(w)]
        if len(nibbles) % 2:
            nibbles.append(0)
        line = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, len(nibbles), 2))
        pixels += line + b"\0" * (-len(line) % 4)
    table = b"".join(struct.pack("BBBB", palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0)
                     for i in range(16))
    header = info_header(w, h, 4, colors=16, image_size=len(pixels))
    offset = 14 + len(header) + len(table)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset))
        f.write(header + table + pixels)


def write_ico24(image, name):
    """One 24-bit image, every pixel opaque (an all-zero AND mask)."""
    w, h = image.size
    xor = bmp24_pixels(image)
    mask_row = ((w + 31) // 32) * 4
    mask = b"\0" * (mask_row * h)
    header = info_header(w, 2 * h, 24, image_size=len(xor) + len(mask))
    data = header + xor + mask
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, 1))
        f.write(struct.pack("<BBBBHHII", w, h, 0, 0, 1, 24, len(data), 6 + 16))
        f.write(data)


def antenna(size, mast_x, base_y, top_y, waves):
    """A mast with a small dish on top and radio waves to its right."""
    image = Image.new("RGB", size, WHITE)
    d = ImageDraw.Draw(image)
    # Tripod and mast.
    d.line([(mast_x, top_y), (mast_x, base_y)], fill=DEEP, width=2)
    d.line([(mast_x, top_y + 8), (mast_x - 6, base_y)], fill=DEEP, width=1)
    d.line([(mast_x, top_y + 8), (mast_x + 6, base_y)], fill=DEEP, width=1)
    d.line([(mast_x - 8, base_y), (mast_x + 8, base_y)], fill=DEEP, width=2)
    d.ellipse([mast_x - 3, top_y - 3, mast_x + 3, top_y + 3], fill=(220, 30, 30))
    # Waves: arcs around the tip.
    for i in range(waves):
        r = 6 + 5 * i
        d.arc([mast_x - r, top_y - r, mast_x + r, top_y + r], start=-50, end=50,
              fill=BLUE, width=2)
    return image


def banner(size, text, font_path, index, px, color, align="left"):
    image = Image.new("RGB", size, WHITE)
    d = ImageDraw.Draw(image)
    font = ImageFont.truetype(font_path, px, index=index)
    left, top, right, bottom = d.textbbox((0, 0), text, font=font)
    x = 4 if align == "left" else (size[0] - (right - left)) // 2 - left
    y = (size[1] - (bottom - top)) // 2 - top
    d.text((x, y), text, font=font, fill=color)
    return image


def logo(size):
    image = Image.new("RGB", size, WHITE)
    d = ImageDraw.Draw(image)
    w, h = size
    # Three blue waves over a baseline.
    for i, shade in enumerate([(0, 90, 220), (0, 130, 235), (80, 170, 245)]):
        points = [(x, 12 + 5 * i + 5 * math.sin((x + 7 * i) / 6.0)) for x in range(3, w - 3)]
        d.line(points, fill=shade, width=3)
    font = ImageFont.truetype(SANS_BOLD, 10)
    d.text((w // 2, h - 8), "BLUEWAVE", font=font, fill=DEEP, anchor="mm")
    return image


APP_ID = "com.example.linkbudget"
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def app_icon_svg():
    """The window icon's mast and waves on a light tile with a dark rim, so
    that it reads on light and dark panels alike; transparent around."""
    arcs = "".join(
        '<path d="M %.2f %.2f A %d %d 0 0 1 %.2f %.2f" stroke="#003cc8" '
        'stroke-width="5" fill="none" stroke-linecap="round"/>' % (
            26 + r * math.cos(math.radians(-50)), 25 + r * math.sin(math.radians(-50)),
            r, r,
            26 + r * math.cos(math.radians(50)), 25 + r * math.sin(math.radians(50)))
        for r in (10, 17, 24))
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" '
        'viewBox="0 0 64 64">\n'
        '<rect x="2" y="2" width="60" height="60" rx="12" fill="#f4f7ff" '
        'stroke="#00288c" stroke-width="3"/>\n'
        '<g stroke="#00288c" stroke-linecap="round" fill="none">'
        '<path d="M 26 25 V 54" stroke-width="5"/>'
        '<path d="M 26 37 L 15 54 M 26 37 L 37 54" stroke-width="3"/>'
        '<path d="M 11 54 H 41" stroke-width="5"/></g>\n'
        + arcs + '\n<circle cx="26" cy="25" r="5.5" fill="#dc1e1e"/>\n</svg>\n')


def write_app_icons():
    folder = os.path.join(HERE, "icons")
    svg = os.path.join(folder, APP_ID + ".svg")
    os.makedirs(folder, exist_ok=True)
    with open(svg, "w") as f:
        f.write(app_icon_svg())
    for size in ICON_SIZES:
        subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), svg,
                        "-o", os.path.join(folder, "%s-%d.png" % (APP_ID, size))],
                       check=True)


def main():
    write_ico24(antenna((34, 37), 11, 33, 8, 3), "MAINICON.ico")
    write_bmp4(antenna((38, 40), 12, 36, 9, 3), "Image1.bmp")
    write_bmp24(banner((266, 34), "精准估算  畅通无线", CJK, SC, 24, BLUE), "Image2.bmp")
    write_bmp24(logo((65, 40)), "Image3.bmp")
    write_bmp24(banner((394, 27), "蓝波射频  无线链路预算计算器", CJK_REGULAR, SC, 19, DEEP),
                "Image4.bmp")
    write_bmp24(banner((391, 27), "Bluewave RF  Link Budget Calculator", SANS_BOLD, 0, 17, DEEP),
                "Image5.bmp")
    write_app_icons()


if __name__ == "__main__":
    main()
