#!/usr/bin/env python3
"""Writes the corpora of the texture fuzz entry points (Corpus/Decompress, Corpus/ConvertGfxFormat,
Corpus/PartialDecode) with Python's struct and random module, from the input layouts the entry points
describe. Deterministic: the same files on every run."""
import os
import random
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def blob(seed, n):
    rng = random.Random(seed)
    return bytes(rng.randrange(256) for _ in range(n))


def write(folder, cases):
    path = os.path.join(HERE, "Corpus", folder)
    os.makedirs(path, exist_ok=True)
    for name, data in cases.items():
        with open(os.path.join(path, name), "wb") as f:
            f.write(data)


def main():
    # Dispatcher: format, destination selector (0 RGBA32, 1 RGB565, 2 RGBA4444), width-1, height-1, blocks.
    write("Decompress", {
        "etc2_rgba_8x8": struct.pack("4B", 47, 0, 7, 7) + blob(1, 4 * 16),
        "etc2_rgba_4444_6x5": struct.pack("4B", 47, 2, 5, 4) + blob(2, 4 * 16),
        "etc_rgb565_5x5": struct.pack("4B", 34, 1, 4, 4) + blob(3, 4 * 8),
        "etc_unknown_destination": struct.pack("4B", 34, 2, 3, 3) + blob(4, 8),
        "punchthrough_4x4": struct.pack("4B", 46, 0, 3, 3) + blob(5, 8),
        "eac_rg_9x3": struct.pack("4B", 43, 0, 8, 2) + blob(6, 3 * 16),
        "eac_r_short": struct.pack("4B", 41, 0, 7, 7) + blob(7, 20),
        "astc_6x6_13x7": struct.pack("4B", 50, 0, 12, 6) + blob(8, 3 * 2 * 16),
        "astc_12x12_1x1": struct.pack("4B", 59, 0, 0, 0) + blob(9, 16),
        "pvrtc4_8x8": struct.pack("4B", 33, 0, 7, 7) + blob(10, 32),
        "pvrtc2_16x8": struct.pack("4B", 31, 0, 15, 7) + blob(11, 32),
        "pvrtc4_not_power_of_two": struct.pack("4B", 32, 0, 11, 7) + blob(12, 256),
        "dxt5_refused": struct.pack("4B", 12, 0, 3, 3) + blob(13, 16),
    })
    # Conversion: source and destination graphics formats, width-1, height-1, slices-1, source bytes.
    write("ConvertGfxFormat", {
        "etc2_rgba_to_rgba8_2slices": struct.pack("5B", 123, 8, 7, 7, 1) + blob(20, 2 * 64),
        "etc_5x5_exact_13_bytes": struct.pack("5B", 117, 8, 4, 4, 0) + blob(21, 13),
        "eac_r_to_r8": struct.pack("5B", 124, 5, 3, 3, 0) + blob(22, 8),
        "eac_rg_to_rg8_6x6": struct.pack("5B", 126, 6, 5, 5, 0) + blob(23, 36),
        "astc_5x5_to_rgba8_srgb": struct.pack("5B", 130, 4, 9, 9, 0) + blob(24, 4 * 16),
        "pvrtc2_to_rgba8": struct.pack("5B", 112, 8, 7, 7, 0) + blob(25, 64),
        "rgba8_to_bgra8_3slices": struct.pack("5B", 8, 66, 2, 1, 2) + blob(26, 3 * 3 * 2 * 4),
        "rgbahalf_to_rgba8": struct.pack("5B", 48, 8, 1, 1, 0) + blob(27, 4 * 8),
        "r16_unorm_refused": struct.pack("5B", 21, 8, 1, 1, 0) + blob(28, 8),
        "eac_snorm_refused": struct.pack("5B", 125, 10, 3, 3, 0) + blob(29, 8),
    })
    # Partial decodes: format, width-1, height-1, x, y, w, h (signed bytes), level bytes.
    def rect(fmt, w, h, x, y, rw, rh):
        return struct.pack("3B4b", fmt, w - 1, h - 1, x, y, rw, rh)
    write("PartialDecode", {
        "etc2_rgba_16x12_3x3": rect(47, 16, 12, 5, 6, 3, 3) + blob(30, 4 * 3 * 16),
        "etc_10x10_cut_column": rect(34, 10, 10, 7, 1, 3, 8) + blob(31, 9 * 8),
        "astc_6x6_18x14": rect(50, 18, 14, 5, 6, 3, 3) + blob(32, 3 * 3 * 16),
        "astc_10x10_short": rect(52, 25, 25, 11, 19, 13, 6) + blob(33, 40),
        "pvrtc_whole": rect(32, 8, 8, 0, 0, 8, 8) + blob(34, 32),
        "pvrtc_part_refused": rect(32, 8, 8, 0, 0, 4, 4) + blob(35, 32),
        "out_of_bounds": rect(4, 4, 4, -1, 2, 3, 3) + blob(36, 64),
        "rgb9e5_2x2": rect(22, 2, 2, 0, 0, 2, 2) + blob(37, 16),
        "rgba32_short_level": rect(4, 4, 4, 0, 0, 1, 1) + blob(38, 10),
        "crunched_refused": rect(65, 4, 4, 0, 0, 4, 4) + blob(39, 16),
    })


if __name__ == "__main__":
    main()
