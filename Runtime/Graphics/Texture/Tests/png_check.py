#!/usr/bin/env python3
"""Checks a PNG file independently of the engine: every chunk's length and CRC (struct, zlib), the
signature, one IHDR first and IEND last; then decodes it with Pillow and writes '<mode> <width> <height>'
and the raw pixel bytes (rows top-down) to the output file."""
import struct
import sys
import zlib

from PIL import Image


def check_chunks(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "bad signature"
    offset, names = 8, []
    while offset < len(data):
        assert offset + 12 <= len(data), "truncated chunk header"
        (length,) = struct.unpack(">I", data[offset:offset + 4])
        name = data[offset + 4:offset + 8]
        body = data[offset + 8:offset + 8 + length]
        assert len(body) == length, "truncated chunk body"
        (crc,) = struct.unpack(">I", data[offset + 8 + length:offset + 12 + length])
        assert crc == zlib.crc32(name + body) & 0xFFFFFFFF, "bad CRC in %r" % name
        names.append(name)
        offset += 12 + length
    assert names[0] == b"IHDR" and names[-1] == b"IEND", names
    assert b"IDAT" in names, names


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, "rb") as f:
        data = f.read()
    check_chunks(data)
    width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
    assert depth == 8, depth
    image = Image.open(source)
    image.load()
    assert image.size == (width, height)
    with open(target, "wb") as f:
        f.write(("%s %d %d\n" % (image.mode, width, height)).encode())
        f.write(image.tobytes())


if __name__ == "__main__":
    main()
