#!/usr/bin/env python3
"""Writes the program's Windows icon (.ico) from its SVG picture: one PNG rendering for
each size Windows asks for, stored as PNG inside the icon, as Windows Vista and later
read it. Needs only rsvg-convert, which the build already uses for the tray's pictures.

usage: make_icon.py RSVG_CONVERT PICTURE.svg OUTPUT.ico"""
import os
import struct
import subprocess
import sys
import tempfile

SIZES = [16, 20, 24, 32, 40, 48, 64, 128, 256]


def rendering(rsvg, svg, size, folder):
    png = os.path.join(folder, "%d.png" % size)
    subprocess.run([rsvg, "-w", str(size), "-h", str(size), "-o", png, svg], check=True)
    with open(png, "rb") as f:
        return f.read()


def icon_file(images):
    """The ICO layout: a directory of 16-byte entries, then the images one after another.
    A size of 256 is written as 0 in the entry's one-byte width and height."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, data = b"", b""
    for size, png in images:
        side = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(png), offset + len(data))
        data += png
    return header + entries + data


def main():
    rsvg, svg, output = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as folder:
        images = [(size, rendering(rsvg, svg, size, folder)) for size in SIZES]
    with open(output + ".part", "wb") as f:
        f.write(icon_file(images))
    os.replace(output + ".part", output)


if __name__ == "__main__":
    main()
