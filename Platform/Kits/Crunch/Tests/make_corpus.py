#!/usr/bin/env python3
"""Writes the crunch container corpus (Corpus/Container) from the container's description, with Python's
struct module and literal-only LZ4 blocks, independently of the kit's own encoder."""
import os
import struct
import sys


def lz4_literals(data):
    # One LZ4 sequence of literals only (valid as the last sequence of a block).
    n = len(data)
    if n < 15:
        return bytes([n << 4]) + data
    rest, extra = n - 15, b""
    while rest >= 255:
        extra += b"\xff"
        rest -= 255
    return bytes([0xF0]) + extra + bytes([rest]) + data


def block_bytes(fmt):
    return 8 if fmt == 0 or 9 <= fmt <= 11 else 16


def container(width, height, levels, faces, fmt, user=1, version=1):
    out = b"VCRN" + struct.pack("<7I", version, user, fmt, width, height, levels, faces)
    for level in range(levels):
        w, h = max(width >> level, 1), max(height >> level, 1)
        size = ((w + 3) // 4) * ((h + 3) // 4) * block_bytes(fmt)
        for face in range(faces):
            raw = bytes((i * 7 + level * 31 + face * 101) & 0xFF for i in range(size))
            block = lz4_literals(raw)
            out += struct.pack("<I", len(block)) + block
    return out


def main(folder):
    os.makedirs(folder, exist_ok=True)
    cases = {
        "dxt1_8x8_2levels": container(8, 8, 2, 1, 0),
        "etc2a_12x8_2faces": container(12, 8, 2, 2, 12),
        "etc1_cubemap_4x4": container(4, 4, 3, 6, 10),
        "old_encoder": container(4, 4, 1, 1, 2, user=0),
        "truncated": container(16, 16, 1, 1, 1)[:-9],
        "bad_version": container(4, 4, 1, 1, 0, version=2),
    }
    for name, data in cases.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "Corpus", "Container"))
