#!/usr/bin/python3
"""Makes the small GIF and BMP fixtures of the viewer's tests with Pillow and ImageMagick.

Run from this folder; the files are committed, so this runs only when they are to change.
"""
import random
import struct
import subprocess

from PIL import Image


def picture(width, height, colors, seed):
    """A paletted picture: bands, a diagonal and some noise, using `colors` colours."""
    rnd = random.Random(seed)
    im = Image.new("P", (width, height))
    pal = []
    for i in range(colors):
        pal += [(i * 53) % 256, (i * 97 + 31) % 256, (255 - i * 17) % 256]
    im.putpalette(pal)
    px = im.load()
    for y in range(height):
        for x in range(width):
            v = (x // 3 + y // 2) % colors
            if (x + y) % 7 == 0:
                v = rnd.randrange(colors)
            px[x, y] = v
    return im


def pillow_gif(name, width, height, colors, seed, **kw):
    kw.setdefault("interlace", False)
    picture(width, height, colors, seed).save(name, optimize=False, **kw)


def patch_screen_wider(src, dst, extra):
    data = bytearray(open(src, "rb").read())
    w = struct.unpack_from("<H", data, 6)[0]
    struct.pack_into("<H", data, 6, w + extra)
    open(dst, "wb").write(bytes(data))


def add_local_table(src, dst):
    """Gives the first image a local colour table (the global one reversed)."""
    data = bytearray(open(src, "rb").read())
    packed = data[10]
    gsize = 3 * (1 << ((packed & 7) + 1)) if packed & 0x80 else 0
    pos = 13 + gsize
    while data[pos] == 0x21:  # skip extensions
        pos += 2
        while data[pos]:
            pos += data[pos] + 1
        pos += 1
    assert data[pos] == 0x2C
    desc = pos + 1
    table = bytes(reversed(data[13:13 + gsize]))
    data[desc + 8] = 0x80 | (data[desc + 8] & 0x40) | (packed & 7)
    data[desc + 9:desc + 9] = table
    open(dst, "wb").write(bytes(data))


def main():
    for colors, name in [(2, "pillow_2.gif"), (8, "pillow_8.gif"), (16, "pillow_16.gif"),
                         (64, "pillow_64.gif"), (256, "pillow_256.gif")]:
        pillow_gif(name, 37, 23, colors, colors)
    pillow_gif("pillow_interlaced_10.gif", 19, 10, 16, 5, interlace=True)
    patch_screen_wider("pillow_16.gif", "screen_wider_than_image.gif", 3)
    add_local_table("pillow_64.gif", "local_color_table.gif")
    picture(41, 29, 200, 9).convert("RGB").save("source.png")
    subprocess.run(["convert", "source.png", "-interlace", "GIF", "-colors", "200",
                    "magick_interlaced.gif"], check=True)
    subprocess.run(["convert", "source.png", "-colors", "32", "-set", "comment", "made for tests",
                    "-dispose", "Background", "-delay", "10", "magick_gif89a.gif"], check=True)
    subprocess.run(["convert", "-delay", "20", "source.png", "-colors", "12", "(", "source.png",
                    "-flip", "-colors", "12", ")", "magick_two_frames.gif"], check=True)
    subprocess.run(["convert", "source.png", "-colors", "3", "magick_3.gif"], check=True)
    subprocess.run(["convert", "source.png", "-colors", "2", "magick_2.gif"], check=True)
    # BMPs of the forms the viewer reads.
    picture(37, 23, 256, 4).save("pillow_8.bmp")
    picture(37, 23, 2, 5).convert("1").save("pillow_1.bmp")
    picture(37, 23, 256, 6).convert("RGB").save("pillow_24.bmp")
    subprocess.run(["convert", "source.png", "-colors", "16", "-type", "palette", "BMP3:magick_4.bmp"],
                   check=True)
    subprocess.run(["convert", "source.png", "-colors", "2", "-type", "palette", "BMP3:magick_1.bmp"],
                   check=True)
    subprocess.run(["convert", "source.png", "-colors", "200", "-compress", "RLE", "BMP3:magick_rle8.bmp"],
                   check=True)
    subprocess.run(["convert", "source.png", "BMP2:magick_core_24.bmp"], check=True)
    subprocess.run(["convert", "source.png", "-colors", "16", "BMP2:magick_core_4.bmp"], check=True)
    subprocess.run(["rm", "source.png"], check=True)


if __name__ == "__main__":
    main()
