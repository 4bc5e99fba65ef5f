#!/usr/bin/python3
"""Makes the fuzz targets' seed corpus, corpus/image/ and corpus/font/.

The game's own images and font, and files made from them: cut short,
with a field changed, or in the PNG colour types and bit depths our images
do not use. Run from anywhere; every output is the same on each run. The
digits-only font needs fontTools, from Debian's python3-fonttools, hence
Debian's own python3.

    /usr/bin/python3 tests/fuzz/make-seeds.py
"""
import io
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
IMAGES = Path(__file__).resolve().parent / "corpus" / "image"
FONTS = Path(__file__).resolve().parent / "corpus" / "font"


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, depth, colour, rows, interlace=0, extra=b""):
    """A PNG file of unfiltered rows (each a bytes object without its filter byte)."""
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    pixels = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra +
            chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def with_chunks_mended(data):
    """The file with every whole chunk's CRC made right again."""
    out, at = bytearray(data), 8
    while at + 12 <= len(out):
        length = struct.unpack(">I", out[at:at + 4])[0]
        if length > len(out) - at - 12:
            break
        out[at + 8 + length:at + 12 + length] = struct.pack(">I", zlib.crc32(bytes(out[at + 4:at + 8 + length])))
        at += 12 + length
    return bytes(out)


def images():
    for name in ("background.png", "ball.png", "cursor.png"):
        shutil.copyfile(ROOT / "images" / name, IMAGES / name)
    ball = (ROOT / "images" / "ball.png").read_bytes()
    seeds = {
        "ball-header-only.png": ball[:24],           # what the header check reads, no more
        "ball-ihdr-only.png": ball[:33],             # signature and IHDR, no pixels
        "ball-half.png": ball[:len(ball) // 2],      # the pixel data cut off
        "ball-8193-wide.png": with_chunks_mended(ball[:16] + struct.pack(">I", 8193) + ball[20:]),
        "ball-idat-crc.png": ball[:-16] + bytes([ball[-16] ^ 0xFF]) + ball[-15:],  # IDAT's CRC wrong
        "not-png.gif": b"GIF89a\x01\x00\x01\x00\x00\x00\x00;",
        "gray-1x1.png": png(1, 1, 8, 0, [b"\x80"]),
        "gray-alpha-3x2.png": png(3, 2, 8, 4, [b"\x10\xff\x80\x80\xff\x00", b"\x00\x00\x40\x40\xff\xff"]),
        # Two bits a pixel, a four-colour palette with one transparent entry.
        "palette-4x4.png": png(4, 4, 2, 3, [b"\x1b", b"\xe4", b"\x00", b"\xff"],
                               extra=chunk(b"PLTE", bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255])) +
                               chunk(b"tRNS", b"\x00")),
        "rgba16-2x2.png": png(2, 2, 16, 6, [bytes(range(16)), bytes(range(16, 32))]),
        "interlaced-1x1.png": png(1, 1, 8, 2, [b"\xff\x80\x00"], interlace=1),
    }
    for name, data in seeds.items():
        (IMAGES / name).write_bytes(data)


def tables(font):
    """{tag: (offset of its directory entry, offset, length)} of a TrueType file."""
    count = struct.unpack(">H", font[4:6])[0]
    found = {}
    for i in range(count):
        entry = 12 + 16 * i
        tag, _, offset, length = struct.unpack(">4sIII", font[entry:entry + 16])
        found[tag] = (entry, offset, length)
    return found


def patched(font, at, fmt, *values):
    out = bytearray(font)
    struct.pack_into(fmt, out, at, *values)
    return bytes(out)


def left_bearing_at(font, glyph_id):
    """Where the horizontal metrics hold a glyph's left side bearing."""
    table = tables(font)
    long_metrics = struct.unpack(">H", font[table[b"hhea"][1] + 34:table[b"hhea"][1] + 36])[0]
    if glyph_id < long_metrics:
        return table[b"hmtx"][1] + 4 * glyph_id + 2
    return table[b"hmtx"][1] + 4 * long_metrics + 2 * (glyph_id - long_metrics)


def kerned(font, pairs):
    """The font with a kerning table of the given {(left, right): units}."""
    from fontTools.ttLib import TTFont, newTable
    from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0
    face = TTFont(io.BytesIO(font), recalcTimestamp=False)  # the same file on every run
    subtable = KernTable_format_0()
    subtable.version, subtable.format, subtable.coverage, subtable.tupleIndex = 0, 0, 1, None
    subtable.kernTable = dict(pairs)
    face["kern"] = newTable("kern")
    face["kern"].version, face["kern"].kernTables = 0, [subtable]
    out = io.BytesIO()
    face.save(out)
    return out.getvalue()


def fonts():
    shutil.copyfile(ROOT / "Fonts" / "IMPACT.TTF", FONTS / "IMPACT.TTF")
    def subset(text):
        with tempfile.TemporaryDirectory() as scratch:
            out = Path(scratch) / "subset.ttf"
            subprocess.run([sys.executable, "-m", "fontTools.subset", str(ROOT / "Fonts" / "IMPACT.TTF"),
                            "--text=" + text, "--layout-features=", "--no-hinting", "--name-IDs=1,2",
                            "--output-file=" + str(out)], check=True)
            return out.read_bytes()

    # The glyphs the count draws, and nothing the renderer does not read.
    digits = subset("0123456789")
    table = tables(digits)
    units_per_em = struct.unpack(">H", digits[table[b"head"][1] + 18:table[b"head"][1] + 20])[0]
    seeds = {
        "digits.ttf": digits,
        "digits-offset-table.ttf": digits[:12],
        "digits-half.ttf": digits[:len(digits) // 2],
        # The character map's offset past the end of the file.
        "digits-cmap-outside.ttf": patched(digits, table[b"cmap"][0] + 8, ">I", len(digits) + 4096),
        # No glyphs at all, by the maximum profile's count.
        "digits-no-glyphs.ttf": patched(digits, table[b"maxp"][1] + 4, ">H", 0),
        # The two fonts the game refuses by their height: the ascender a whole
        # em below the baseline, and 16 units per em, every outline 128 times
        # as large as it was drawn.
        "digits-no-height.ttf": patched(patched(digits, table[b"hhea"][1] + 4, ">h", -units_per_em),
                                        table[b"hhea"][1] + 6, ">h", 0),
        "digits-towering.ttf": patched(digits, table[b"head"][1] + 18, ">H", 16),
    }
    # Two fonts the game refuses because a digit after the first would be
    # drawn left of where its text starts, out of the surface SDL_ttf makes
    # for it: the 6 with its left side bearing a whole em to the left, and
    # the 6 pulled back an em after a 1 by a kerning pair. The ascender is
    # put a quarter em above the baseline in both, so that the digits cross
    # the surface's first row, the one whose left lies outside the pixels
    # altogether; and the 6 of a 16 lands a few pixels left of it, not
    # further, so that its row runs through the guard bytes just before the
    # pixels, where valgrind sees it at once.
    low = patched(digits, table[b"hhea"][1] + 4, ">h", units_per_em // 4)
    six = 7  # .notdef, then the digits in order
    seeds["digits-six-far-left.ttf"] = patched(low, left_bearing_at(digits, six), ">h", -units_per_em)
    seeds["digits-kerned-back.ttf"] = kerned(low, {("one", "six"): -units_per_em})
    # A font the game keeps, whose numbers draw well, but whose W, an em left
    # of its pen as the 6 above, would be drawn outside a text such as "1W".
    numbers_w = subset("0123456789-W")
    w = 12  # .notdef, the minus sign, the digits, then W
    seeds["numbers-w-far-left.ttf"] = patched(patched(numbers_w, tables(numbers_w)[b"hhea"][1] + 4, ">h",
                                                      units_per_em // 4),
                                              left_bearing_at(numbers_w, w), ">h", -units_per_em)
    # What the font target found next: one pixel high by its ascender and
    # descender, which are equal, but with 16 units per em its ascent is
    # thousands of pixels, and SDL_ttf makes every text as high as the ascent
    # down to the lowest glyph: a gigabyte for two digits. Refused too.
    ascender = struct.unpack(">h", digits[table[b"hhea"][1] + 4:table[b"hhea"][1] + 6])[0]
    seeds["digits-ascent-deep.ttf"] = patched(patched(digits, table[b"hhea"][1] + 6, ">h", ascender),
                                              table[b"head"][1] + 18, ">H", 16)
    for name, data in seeds.items():
        (FONTS / name).write_bytes(data)


def main():
    for folder in (IMAGES, FONTS):
        if folder.exists():
            shutil.rmtree(folder)
        folder.mkdir(parents=True)
    images()
    fonts()


if __name__ == "__main__":
    main()
