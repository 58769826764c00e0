#!/usr/bin/env python3
"""A photo as a camera writes it, made from a free photo for the benchmarks.

The source is cropped to the camera's 2:3 frame (upright, portrait), scaled to
the size asked for, given a little sensor noise (an enlarged photo alone is
smoother than any camera's and compresses far better), and written by
ImageMagick as a JPEG at the camera's quality and chroma sampling, with the
source's ICC profile kept. An APP1 Exif segment like a camera's follows the
start of the file: make, model, date, exposure, the orientation tag and a
160 x 120 thumbnail. With --orientation 6 the pixels are stored turned a
quarter anticlockwise and the tag says to turn them back, as cameras and
phones store portraits taken upright.

    bench/camera_photo.py SOURCE OUT.jpg (--megapixels 2 | --size WxH) [--sampling 2x1] [--quality 92]
                          [--orientation 1|6]
"""
import argparse
import math
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

ASCII, SHORT, LONG, RATIONAL, UNDEFINED = 2, 3, 4, 5, 7
TYPE_SIZE = {ASCII: 1, SHORT: 2, LONG: 4, RATIONAL: 8, UNDEFINED: 1}


def ascii_entry(tag, text):
    data = text.encode() + b"\0"
    return tag, ASCII, len(data), data


def short_entry(tag, value):
    return tag, SHORT, 1, struct.pack(">H", value)


def long_entry(tag, value):
    return tag, LONG, 1, struct.pack(">I", value)


def rational_entry(tag, numerator, denominator):
    return tag, RATIONAL, 1, struct.pack(">II", numerator, denominator)


def ifd(entries, at, next_ifd):
    """An IFD placed at offset `at` of the TIFF structure (big-endian): its
    entries sorted by tag, then the values longer than four bytes."""
    entries = sorted(entries)
    table = struct.pack(">H", len(entries))
    values = b""
    values_at = at + 2 + 12 * len(entries) + 4
    for tag, kind, count, data in entries:
        if len(data) <= 4:
            field = data.ljust(4, b"\0")
        else:
            field = struct.pack(">I", values_at + len(values))
            values += data + (b"\0" if len(data) % 2 else b"")
        table += struct.pack(">HHI", tag, kind, count) + field
    return table + struct.pack(">I", next_ifd) + values


def ifd_size(entries):
    long_values = sum(len(d) + len(d) % 2 for _, _, _, d in entries if len(d) > 4)
    return 2 + 12 * len(entries) + 4 + long_values


def exif_segment(width, height, orientation, thumbnail):
    stamp = "2024:05:18 14:32:07"
    exif_entries = [
        rational_entry(0x829A, 1, 160),  # exposure time
        rational_entry(0x829D, 28, 10),  # f-number
        short_entry(0x8827, 200),  # ISO
        (0x9000, UNDEFINED, 4, b"0231"),  # Exif version
        ascii_entry(0x9003, stamp),  # taken
        ascii_entry(0x9004, stamp),  # digitised
        rational_entry(0x920A, 85, 1),  # focal length
        short_entry(0xA001, 1),  # colour space: sRGB
        long_entry(0xA002, width),
        long_entry(0xA003, height),
    ]
    main_entries = [
        ascii_entry(0x010F, "Benchmark Camera Co."),
        ascii_entry(0x0110, "BC-1"),
        short_entry(0x0112, orientation),
        rational_entry(0x011A, 300, 1),
        rational_entry(0x011B, 300, 1),
        short_entry(0x0128, 2),
        ascii_entry(0x0131, "Firmware 1.0"),
        ascii_entry(0x0132, stamp),
        long_entry(0x8769, 0),  # the Exif IFD, placed below
    ]
    thumb_entries = [short_entry(0x0103, 6), long_entry(0x0201, 0), long_entry(0x0202, len(thumbnail))]
    main_at = 8
    exif_at = main_at + ifd_size(main_entries)
    thumb_at = exif_at + ifd_size(exif_entries)
    thumbnail_at = thumb_at + ifd_size(thumb_entries)
    main_entries[-1] = long_entry(0x8769, exif_at)
    thumb_entries[1] = long_entry(0x0201, thumbnail_at)
    tiff = (b"MM\0\x2a" + struct.pack(">I", main_at) + ifd(main_entries, main_at, thumb_at) +
            ifd(exif_entries, exif_at, 0) + ifd(thumb_entries, thumb_at, 0) + thumbnail)
    body = b"Exif\0\0" + tiff
    if len(body) + 2 > 0xFFFF:
        sys.exit("Exif segment too large")
    return b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source")
    parser.add_argument("out")
    size = parser.add_mutually_exclusive_group(required=True)
    size.add_argument("--megapixels", type=float)
    size.add_argument("--size", help="WIDTH x HEIGHT of the upright picture")
    parser.add_argument("--sampling", default="2x1", help="ImageMagick's -sampling-factor: 2x1 (4:2:2), 2x2 (4:2:0)")
    parser.add_argument("--quality", type=int, default=92)
    parser.add_argument("--orientation", type=int, choices=(1, 6), default=1)
    args = parser.parse_args()

    if args.size:
        width, height = (int(v) for v in args.size.split("x"))
    else:
        # The 2:3 frame, rounded to whole 8-pixel blocks as camera sizes are.
        height = round(math.sqrt(args.megapixels * 1e6 * 3 / 2) / 8) * 8
        width = round(height * 2 / 3 / 8) * 8
    turn = ["-rotate", "-90"] if args.orientation == 6 else []
    with tempfile.TemporaryDirectory() as scratch:
        plain = Path(scratch) / "plain.jpg"
        thumb = Path(scratch) / "thumb.jpg"
        subprocess.run(["convert", args.source, "-gravity", "center", "-crop", "2:3", "+repage",
                        "-resize", f"{width}x{height}!", "-seed", "7", "-attenuate", "0.4", "+noise", "Gaussian",
                        *turn, "-sampling-factor", args.sampling, "-quality", str(args.quality), str(plain)],
                       check=True)
        subprocess.run(["convert", str(plain), "-strip", "-resize", "160x120", "-quality", "80", str(thumb)],
                       check=True)
        jpeg = plain.read_bytes()
        stored_width, stored_height = (height, width) if args.orientation == 6 else (width, height)
        segment = exif_segment(stored_width, stored_height, args.orientation, thumb.read_bytes())
    # Right after the start of image, in place of ImageMagick's JFIF segment,
    # which cameras do not write; the profile follows.
    rest = jpeg[2:]
    if rest[:2] == b"\xff\xe0":
        rest = rest[2 + struct.unpack(">H", rest[2:4])[0]:]
    Path(args.out).write_bytes(jpeg[:2] + segment + rest)
    return 0


if __name__ == "__main__":
    sys.exit(main())
