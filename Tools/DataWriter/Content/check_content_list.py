#!/usr/bin/env python3
"""Checks `velmo-datawriter content` with Python's own bz2 and zlib: every bundle starts with the game's
header text, and the file list names every file of the folder once, with its size, its checksum (zlib's
crc32 without the final inversion, in decimal) and the priority asked for.

    check_content_list.py <velmo-datawriter> <work folder>
"""
import bz2
import os
import shutil
import subprocess
import sys
import zlib

HEADER = b"VELMO-GAME-CONTENT-BUNDLE 1\n"


def main():
    writer, folder = sys.argv[1], sys.argv[2]
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "extra"))
    with open(os.path.join(folder, "extra", "notes.txt"), "wb") as f:
        f.write(b"loose file")
    subprocess.run([writer, "content", folder, "--bulk", "3", "--file-list", "filelist.bz2", "--priority", "4"],
                   check=True)
    expected = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.relpath(os.path.join(root, name), folder)
            if path != "filelist.bz2":
                with open(os.path.join(root, name), "rb") as f:
                    expected[path] = f.read()
    for bundle in ("bundles/base", "bundles/heroes", "bundles/dungeon", "bundles/bulk"):
        assert expected[bundle].startswith(HEADER), bundle
        assert expected[bundle][len(HEADER):].startswith(b"VelmoFS"), bundle + ": the archive follows the header"
    with open(os.path.join(folder, "filelist.bz2"), "rb") as f:
        lines = bz2.decompress(f.read()).decode("utf-8").splitlines()
    seen = {}
    for line in lines:
        name, path, size, checksum, priority = line.split("|")
        assert name == path, line
        data = expected[path]
        assert int(size) == len(data), line
        assert int(checksum) == zlib.crc32(data) ^ 0xFFFFFFFF, line
        assert int(priority) == 4, line
        seen[name] = True
    assert sorted(seen) == sorted(expected), (sorted(seen), sorted(expected))
    shutil.rmtree(folder)
    print("content and file list checked: %d files" % len(seen))


if __name__ == "__main__":
    main()
