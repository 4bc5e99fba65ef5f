#!/usr/bin/env python3
"""Windows' icon file from our PNG icons: each PNG kept whole as one image
of the .ico (Windows has read PNG-compressed icons since Vista).

usage: png-to-ico.py OUT.ico IN.png...
"""
import struct
import sys


def main():
    out, pngs = sys.argv[1], sys.argv[2:]
    images = []
    for path in pngs:
        with open(path, "rb") as f:
            data = f.read()
        if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
            sys.exit(f"png-to-ico: {path} is not a PNG image")
        width, height = struct.unpack(">II", data[16:24])
        if width > 256 or height > 256:
            sys.exit(f"png-to-ico: {path} is {width}x{height}, larger than an icon may be")
        images.append((width, height, data))
    # ICONDIR, then one ICONDIRENTRY per image (0 stands for 256), then the images.
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for width, height, data in images:
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    with open(out, "wb") as f:
        f.write(header + entries + blobs)


if __name__ == "__main__":
    main()
