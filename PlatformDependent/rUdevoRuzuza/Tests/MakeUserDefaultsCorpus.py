#!/usr/bin/env python3
"""Writes the user-defaults store files of Corpus/UserDefaults with Python's struct and zlib, so that the
C++ reader is checked against an encoder it shares no code with. Run from anywhere; rewrites the folder.

The valid files' contents are what UserDefaultsStoreTests expects; the damaged ones are the starting
points of the fuzz entry."""
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Corpus", "UserDefaults")
PLAYER = 1


def entry(kind, flags, key, value):
    key = key.encode("utf-8")
    out = struct.pack("<BBI", kind, flags, len(key)) + key
    if kind == 1:
        out += struct.pack("<q", value)
    elif kind == 2:
        out += struct.pack("<f", value)
    elif kind == 3:
        out += struct.pack("<d", value)
    elif kind == 4:
        text = value.encode("utf-8")
        out += struct.pack("<I", len(text)) + text
    else:
        out += value
    return out


def store(entries, count=None, magic=b"VUDF", version=1, crc=None):
    body = b"".join(entries)
    if count is None:
        count = len(entries)
    if crc is None:
        crc = zlib.crc32(body)
    return magic + struct.pack("<HHII", version, 0, count, crc) + body


# Entries sorted by key, as the writer orders them.
BASIC = [
    entry(4, 0, "device_id", "A1B2"),
    entry(1, PLAYER, "level", -1),
    entry(1, 0, "other.wide", 0x1_2345_6789),
    entry(3, 0, "other_double", 0.25),
    entry(2, PLAYER, "volume", 0.5),
    entry(4, PLAYER, "\u540d\u524d", "\u00e9t\u00e9"),
]

FILES = {
    "valid-basic.bin": store(BASIC),
    "valid-empty.bin": store([]),
    "valid-empty-key.bin": store([entry(1, PLAYER, "", 7)]),
    "bad-checksum.bin": store(BASIC, crc=zlib.crc32(b"".join(BASIC)) ^ 1),
    "bad-count.bin": store(BASIC, count=0xFFFFFFFF),
    "bad-key-length.bin": store([struct.pack("<BBI", 1, 0, 0xFFFFFFF0) + b"k" * 8]),
    "bad-string-length.bin": store([struct.pack("<BBI", 4, 0, 1) + b"k" + struct.pack("<I", 0x7FFFFFFF)]),
    "bad-kind.bin": store([entry(9, 0, "k", b"\0" * 8)]),
    "bad-flags.bin": store([entry(1, 0x80, "k", 1)]),
    "bad-utf8-key.bin": store([struct.pack("<BBI", 1, 0, 2) + b"\xff\xfe" + struct.pack("<q", 1)]),
    "bad-duplicate.bin": store([entry(1, 0, "k", 1), entry(1, 0, "k", 2)]),
    "bad-trailing.bin": store(BASIC[:1] + [b"\0"], count=1),
    "bad-truncated.bin": store(BASIC)[:-3],
    "bad-magic.bin": store(BASIC, magic=b"VUDX"),
    "bad-version.bin": store(BASIC, version=2),
}

if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    for name, data in FILES.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
