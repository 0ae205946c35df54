#!/usr/bin/env python3
"""Independent check of the data writer's shader program blobs.

Reads a JSON description written by the shader tests: the blob's four tables, its compressed bytes
(base64) and, per platform, the program type and GLSL text of every block the writer meant to store.
Each entry is decoded with python3-lz4 and its program data table and block headers are parsed with
struct; any difference is printed and the exit status is 1.
"""
import base64
import json
import struct
import sys

import lz4.block


def read_string(data, at):
    (length,) = struct.unpack_from("<I", data, at)
    at += 4
    text = data[at:at + length]
    return text, at + ((length + 3) & ~3)


def main(path):
    with open(path) as f:
        description = json.load(f)
    blob = base64.b64decode(description["compressedBlob"])
    failures = []
    tables = [description[k] for k in ("platforms", "offsets", "compressedLengths", "decompressedLengths")]
    if len({len(t) for t in tables}) != 1:
        failures.append("tables differ in length")
    for platform, offset, compressed, decompressed in zip(*tables):
        data = lz4.block.decompress(blob[offset:offset + compressed], uncompressed_size=decompressed)
        if len(data) != decompressed:
            failures.append("platform %d: %d bytes, %d declared" % (platform, len(data), decompressed))
            continue
        (count,) = struct.unpack_from("<I", data, 0)
        expected = description["expected"][str(platform)]
        if count != len(expected):
            failures.append("platform %d: %d blocks, %d expected" % (platform, count, len(expected)))
            continue
        for n in range(count):
            block_offset, block_length = struct.unpack_from("<II", data, 4 + 8 * n)
            if block_offset + block_length > len(data):
                failures.append("platform %d block %d lies outside the data" % (platform, n))
                continue
            block = data[block_offset:block_offset + block_length]
            version, program_type = struct.unpack_from("<II", block, 0)
            at = 24
            (keywords,) = struct.unpack_from("<I", block, at)
            at += 4
            for _ in range(keywords):
                _, at = read_string(block, at)
            code, at = read_string(block, at)
            want = expected[n]
            if version <= 201708219:
                failures.append("platform %d block %d: version %d" % (platform, n, version))
            if program_type != want["type"]:
                failures.append("platform %d block %d: type %d, %d expected" % (platform, n, program_type, want["type"]))
            if code.decode() != want["code"]:
                failures.append("platform %d block %d: the code differs" % (platform, n))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
