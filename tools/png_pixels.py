#!/usr/bin/env python3
"""Compares the pixels of two PNG files (8-bit, non-interlaced, as rsvg-convert writes them).

Exit status 0 when both decode to the same size and the same RGBA bytes, 1 otherwise, so two
renders that differ only in compression still count as equal. Standard library only.
"""
import struct
import sys
import zlib

CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def pixels(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG file")
    pos, idat, head, palette = 8, b"", None, b""
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = head
    if depth != 8 or interlace != 0 or colour not in CHANNELS:
        raise ValueError(path + ": only 8-bit non-interlaced PNGs are compared")
    bpp = CHANNELS[colour]
    raw = zlib.decompress(idat)
    stride = width * bpp
    out = bytearray()
    prev = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += line
        prev = line
    return width, height, colour, bytes(out), palette


def main():
    if len(sys.argv) != 3:
        print("usage: png_pixels.py A.png B.png", file=sys.stderr)
        return 2
    try:
        a, b = pixels(sys.argv[1]), pixels(sys.argv[2])
    except (OSError, ValueError, zlib.error, struct.error, TypeError) as e:
        print("png_pixels: %s" % e, file=sys.stderr)
        return 1
    return 0 if a == b else 1


if __name__ == "__main__":
    sys.exit(main())
