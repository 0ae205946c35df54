#!/usr/bin/env python3
"""Writes the seed corpus of the LZ4 block fuzz entry (Corpus/Lz4Block).

Each seed is: byte 0 the compression kind, bytes 1-3 the expected expanded size (little-endian, low 18 bits), then
an LZ4 block. Blocks come from the lz4 command-line tool: its frame holds the block after a small header.
Run from this directory; found crashes are added beside the seeds by hand.
"""
import os
import struct
import subprocess

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Corpus", "Lz4Block")


def lz4_block(data, level):
    frame = subprocess.run(["lz4", "-c", "-%d" % level, "-B4", "--no-frame-crc"], input=data,
                           stdout=subprocess.PIPE, check=True).stdout
    assert frame[:4] == b"\x04\x22\x4d\x18"
    flags = frame[4]
    at = 6 + (8 if flags & 0x08 else 0) + (4 if flags & 0x01 else 0) + 1
    (size,) = struct.unpack_from("<I", frame, at)
    assert not size & 0x80000000, "stored uncompressed"
    return frame[at + 4:at + 4 + size]


def seed(name, kind, expected, block):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(bytes([kind]) + struct.pack("<I", expected)[:3] + block)


def main():
    os.makedirs(OUT, exist_ok=True)
    text = b"hello hello hello hello, block of words " * 4
    pattern = bytes((i * 7 + i // 13) & 0xFF for i in range(1000)) * 2
    fast = lz4_block(text, 1)
    high = lz4_block(pattern, 9)
    seed("text-lz4", 2, len(text), fast)
    seed("pattern-lz4hc", 3, len(pattern), high)
    seed("truncated", 2, len(text), fast[:-5])
    seed("expands-short", 2, len(text) + 10, fast)
    seed("expected-smaller", 3, len(pattern) - 1, high)
    seed("empty-block", 2, 0, b"\x00")
    seed("kind-none", 0, 4, b"abcd")
    seed("kind-lzma", 1, 4, b"\x5d\x00\x00\x10\x00")
    seed("garbage", 2, 64, bytes(range(255, 200, -1)))


if __name__ == "__main__":
    main()
