"""Decodes BCn blocks with Pillow's decoder into RGBA8 bytes.

usage: pillow_bcn_decode.py N WIDTH HEIGHT BLOCKS_FILE OUT_FILE
N is the BCn number (1: DXT1, 3: DXT5, 4: BC4, 5: BC5, 7: BC7).
"""
import sys

from PIL import Image

MODES = {1: "RGBA", 3: "RGBA", 4: "L", 5: "RGB", 7: "RGBA"}


def main():
    n, width, height = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    with open(sys.argv[4], "rb") as f:
        blocks = f.read()
    image = Image.frombytes(MODES[n], (width, height), blocks, "bcn", n)
    with open(sys.argv[5], "wb") as f:
        f.write(image.convert("RGBA").tobytes())


if __name__ == "__main__":
    main()
