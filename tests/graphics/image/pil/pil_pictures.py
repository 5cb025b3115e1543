"""Picture files made and read by an independent implementation (PIL).

make WORK    writes fixtures of every kind the engine reads, each with the
             pixels PIL decodes from it (NAME.rgba), and a manifest whose lines
             are "NAME ALPHA CODE": ALPHA 1 when the alpha channel is to be
             compared, CODE the reader's expected result (0 = decoded).
decode WORK  decodes every "out_*" file the engine wrote into "out_*.rgba".

An .rgba file is the width and the height (32-bit little-endian) followed by
the rows top-down, four bytes R, G, B, A per pixel.
"""
import os
import struct
import sys

from PIL import Image

WIDTH, HEIGHT = 37, 23  # odd sizes: row padding and partial blocks


def pattern(mode):
    img = Image.new("RGBA", (WIDTH, HEIGHT))
    img.putdata([((x * 7 + y * 3) & 255, (x * y + 40) & 255, (255 - x * 5 + y * 2) & 255,
                  (x * 11 + y * 13) & 255) for y in range(HEIGHT) for x in range(WIDTH)])
    return img if mode == "RGBA" else img.convert(mode)


def smooth():
    # Lossy coders need something photo-like to stay close to the source.
    img = Image.new("RGB", (WIDTH, HEIGHT))
    img.putdata([(x * 6, y * 10, (x + y) * 4) for y in range(HEIGHT) for x in range(WIDTH)])
    return img


def dump_rgba(img, path):
    if img.mode in ("I", "I;16"):
        # 16-bit grey: the engine keeps the high byte of each sample.
        grey = bytes(v >> 8 for v in img.getdata())
        img = Image.frombytes("L", img.size, grey)
    rgba = img.convert("RGBA")
    with open(path, "wb") as out:
        out.write(struct.pack("<II", *rgba.size))
        out.write(rgba.tobytes())


def make(work):
    palette = pattern("RGB").quantize(64)
    transparent = pattern("RGB").quantize(16)
    transparent.info["transparency"] = 3
    grey16 = Image.new("I", (WIDTH, HEIGHT))
    grey16.putdata([(x * 1771 + y * 977) & 0xFFFF for y in range(HEIGHT) for x in range(WIDTH)])
    fixtures = [
        # name, picture, save options, compare alpha, expected code
        ("rgba.png", pattern("RGBA"), {}, 1, 0),
        ("rgb.png", pattern("RGB"), {}, 0, 0),
        ("grey.png", pattern("L"), {}, 0, 0),
        ("greyalpha.png", pattern("LA"), {}, 1, 0),
        ("palette.png", palette, {}, 0, 0),
        ("transparent.png", transparent, {"transparency": 3}, 1, 0),
        ("bilevel.png", pattern("1"), {}, 0, 0),
        ("grey16.png", grey16.convert("I;16"), {}, 0, 0),
        ("rgb.bmp", pattern("RGB"), {}, 0, 0),
        ("rgba.bmp", pattern("RGBA"), {}, 0, 0),
        ("grey.bmp", pattern("L"), {}, 0, 0),
        ("palette.bmp", palette, {}, 0, 0),
        ("bilevel.bmp", pattern("1"), {}, 0, 0),
        ("rgb.tga", pattern("RGB"), {}, 0, 0),
        ("rgba.tga", pattern("RGBA"), {}, 1, 0),
        ("topdown.tga", pattern("RGBA"), {"orientation": 1}, 1, 0),
        ("grey.tga", pattern("L"), {}, 0, 0),
        ("palette.tga", palette, {}, 0, 0),
        ("rle.tga", pattern("RGB"), {"compression": "tga_rle"}, 0, 200),
        ("colour.jpg", smooth(), {"quality": 90}, 0, 0),
        ("colour444.jpg", smooth(), {"quality": 95, "subsampling": 0}, 0, 0),
        ("grey.jpg", smooth().convert("L"), {"quality": 90}, 0, 0),
        ("progressive.jpg", smooth(), {"quality": 85, "progressive": True}, 0, 0),
    ]
    os.makedirs(work, exist_ok=True)
    with open(os.path.join(work, "manifest.txt"), "w") as manifest:
        for name, img, options, alpha, code in fixtures:
            path = os.path.join(work, name)
            img.save(path, **options)
            with Image.open(path) as written:
                dump_rgba(written, path + ".rgba")
            manifest.write(f"{name} {alpha} {code}\n")


def decode(work):
    names = sorted(n for n in os.listdir(work) if n.startswith("out_") and not n.endswith((".rgba", ".expect")))
    if not names:
        sys.exit("pil_pictures: no out_* files to decode in " + work)
    for name in names:
        with Image.open(os.path.join(work, name)) as img:
            dump_rgba(img, os.path.join(work, name + ".rgba"))


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("make", "decode"):
        sys.exit("usage: pil_pictures.py make|decode WORK")
    (make if sys.argv[1] == "make" else decode)(sys.argv[2])
