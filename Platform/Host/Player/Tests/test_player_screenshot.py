#!/usr/bin/env python3
"""The player renders the demo headless through OpenGL ES and writes its last frame as a PNG.

Usage: test_player_screenshot.py <velmo-player> <player folder>

The PNG is decoded here with zlib and struct only (chunk CRCs, IHDR, IDAT, the five row filters), not with
the engine's code. The demo's scene (Tools/DataWriter/Rendering/RenderingDataWriter.h) is laid out so that on
a 128x128 screen a unit is 10 pixels and world (0, 0) is pixel (64, 64), y up: its regions are worked out
here by hand.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib


def decode_png(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG signature"
    offset, header, idat = 8, None, b""
    while offset < len(data):
        (length,) = struct.unpack(">I", data[offset:offset + 4])
        kind = data[offset + 4:offset + 8]
        body = data[offset + 8:offset + 8 + length]
        (crc,) = struct.unpack(">I", data[offset + 8 + length:offset + 12 + length])
        assert zlib.crc32(kind + body) & 0xFFFFFFFF == crc, "bad CRC in %r" % kind
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        offset += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert (depth, colour, interlace) == (8, 6, 0), "not 8-bit RGBA without interlace: %r" % (header,)
    raw = zlib.decompress(idat)
    stride = width * 4
    assert len(raw) == height * (stride + 1), "IDAT holds %d bytes" % len(raw)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up = previous[x]
            upper_left = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else upper_left)
                line[x] = (line[x] + predictor) & 0xFF
            else:
                assert kind == 0, "unknown filter %d" % kind
        rows.append(bytes(line))
        previous = line
    return width, height, rows


# (name, x0, y0, x1, y1 in pixels with y up, RGBA, tolerance): the red unlit quad, the Lambert quad
# (0.8 albedo x (0.8 N.L + 0.2 ambient)) and the half green glass blended over the clear colour (0, 0, 0.2).
DEMO_REGIONS = [
    ("red quad", 14, 74, 54, 94, (255, 0, 0, 255), 0),
    ("lit quad", 74, 74, 114, 94, (204, 204, 204, 255), 1),
    ("glass quad", 34, 24, 94, 44, (0, 128, 26, 191), 1),
]
BACKGROUND = (0, 0, 51, 255)


def pixel(rows, x, y):
    row = rows[len(rows) - 1 - y]
    return tuple(row[x * 4:x * 4 + 4])


def close(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def check_demo_regions(rows):
    inside = set()
    for name, x0, y0, x1, y1, colour, tolerance in DEMO_REGIONS:
        wrong = [(x, y, pixel(rows, x, y)) for y in range(y0, y1) for x in range(x0, x1)
                 if not close(pixel(rows, x, y), colour, tolerance)]
        assert not wrong, "%s: %d of %d pixels differ, first %r" % (name, len(wrong), (x1 - x0) * (y1 - y0), wrong[0])
        inside.update((x, y) for y in range(y0, y1) for x in range(x0, x1))
    outside = [(x, y, pixel(rows, x, y)) for y in range(128) for x in range(128)
               if (x, y) not in inside and pixel(rows, x, y) != BACKGROUND]
    assert not outside, "%d background pixels differ, first %r" % (len(outside), outside[0])


def run(player, folder, *arguments):
    env = dict(os.environ, LP_NUM_THREADS=os.environ.get("LP_NUM_THREADS", "2"))
    return subprocess.run([player, *arguments, folder], capture_output=True, text=True, timeout=120, env=env)


def main():
    player, folder = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "out.png")
        result = run(player, folder, "-frames", "3", "-screen-width", "128", "-screen-height", "128", "-screenshot",
                     path)
        assert result.returncode == 0, "status %d\n%s%s" % (result.returncode, result.stdout, result.stderr)
        assert "OPENGL LOG: Creating OpenGL ES" in result.stdout, result.stdout
        with open(path, "rb") as file:
            width, height, rows = decode_png(file.read())
        assert (width, height) == (128, 128), (width, height)
        check_demo_regions(rows)

        # A batch run renders nothing, so it has no frame to write.
        batch_path = os.path.join(scratch, "batch.png")
        result = run(player, folder, "-batchmode", "-frames", "2", "-screenshot", batch_path)
        assert result.returncode == 1, "status %d" % result.returncode
        assert "no OpenGL ES device" in result.stdout + result.stderr
        assert not os.path.exists(batch_path)
    print("player screenshot: ok")


if __name__ == "__main__":
    main()
