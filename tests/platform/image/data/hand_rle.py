#!/usr/bin/env python3
"""Writes the two hand-assembled run-length bitmaps of this folder.

The 8-bit image is written by ImageMagick too (see README.md), but ImageMagick's encoder uses only
encoded runs and end-of-line escapes; these files also hold absolute runs (odd and even, with their
word padding), deltas, lines ended early and an early end of bitmap. Their pixels are read back by
ImageMagick, not by this script.
"""
import struct


def palette(count):
    # Entry 0 is black (skipped pixels); the others are distinct colours.
    out = bytearray()
    for i in range(count):
        if i == 0:
            out += bytes((0, 0, 0, 0))
        else:
            out += bytes(((i * 53) & 0xFF, (i * 97 + 40) & 0xFF, (i * 29 + 90) & 0xFF, 0))
    return bytes(out)


def bitmap(width, height, bpp, compression, colours, stream):
    pal = palette(colours)
    offset = 14 + 40 + len(pal)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bpp, compression, len(stream), 2835, 2835,
                       colours, 0)
    head = b'BM' + struct.pack('<IHHI', offset + len(stream), 0, 0, offset)
    return head + info + pal + stream


def rle8():
    s = bytearray()
    # Row 0: a run, an odd absolute run (one pad byte), a run.
    s += bytes((5, 3)) + bytes((0, 5, 1, 2, 3, 4, 5, 0)) + bytes((3, 7)) + bytes((0, 0))
    # Row 1: an even absolute run (no padding), a run.
    s += bytes((0, 4, 8, 9, 10, 11)) + bytes((9, 12)) + bytes((0, 0))
    # Row 2: a run, then a delta 3 right and 1 up into row 3.
    s += bytes((2, 1)) + bytes((0, 2, 3, 1))
    # Row 3 from x 5: the shortest absolute run (3), a run to the end of the row.
    s += bytes((0, 3, 13, 14, 15, 0)) + bytes((5, 6)) + bytes((0, 0))
    # Row 4: a run, then the line ends early.
    s += bytes((4, 2)) + bytes((0, 0))
    # Row 5: a delta along the row, a run, and the bitmap ends without a last end of line.
    s += bytes((0, 2, 6, 0)) + bytes((7, 9)) + bytes((0, 1))
    return bitmap(13, 6, 8, 1, 16, bytes(s))


def rle4():
    s = bytearray()
    # Row 0: a run of alternating nibbles, an absolute run of 3 (two bytes, no pad), a run.
    s += bytes((5, 0x12)) + bytes((0, 3, 0x34, 0x50)) + bytes((3, 0x67)) + bytes((0, 0))
    # Row 1: an absolute run of 5 (three bytes and one pad byte), a run to the end.
    s += bytes((0, 5, 0x89, 0xAB, 0xC0, 0)) + bytes((6, 0xDE)) + bytes((0, 0))
    # Row 2: one pixel, then a delta 4 right and 1 up.
    s += bytes((1, 0xF0)) + bytes((0, 2, 4, 1))
    # Row 3 from x 5: an absolute run of 4, a run, end of line.
    s += bytes((0, 4, 0x13, 0x57)) + bytes((2, 0x99)) + bytes((0, 0))
    # Row 4: a run, then the end of the bitmap.
    s += bytes((3, 0xAB)) + bytes((0, 1))
    return bitmap(11, 5, 4, 2, 16, bytes(s))


if __name__ == '__main__':
    with open('hand_rle8.bmp', 'wb') as f:
        f.write(rle8())
    with open('hand_rle4.bmp', 'wb') as f:
        f.write(rle4())
