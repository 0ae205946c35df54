#!/usr/bin/env python3
"""Writes the seed corpus of the archive reader's fuzz entry (Corpus/ArchiveReader) with the archive writer.

Usage: make_archive_corpus.py BUILD_DIR (the tool is BUILD_DIR/bin/velmo-archive-writer). Each seed is a small
archive from its first byte: every block compression kind, mixed kinds, small blocks, the info block at the end,
and a few damaged copies. Found crashes are added beside the seeds by hand.
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "Corpus", "ArchiveReader")


def main():
    tool = os.path.join(sys.argv[1], "bin", "velmo-archive-writer")
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        sources = {
            "Bcafe": b"object table, type trees and objects; " * 40,
            "Bcafe.resS": bytes((i * 31 + i // 7) & 0xFF for i in range(900)),
            "empty": b"",
            "sub/notes.txt": b"ten bytes!",
        }
        items = []
        for index, (name, data) in enumerate(sources.items()):
            path = os.path.join(work, "source%d" % index)
            with open(path, "wb") as f:
                f.write(data)
            items.append("%s=%s" % (name, path))

        def archive(seed, *options):
            out = os.path.join(OUT, seed)
            subprocess.run([tool, *options, "--serialized", "Bcafe", out, *items], check=True,
                           stdout=subprocess.DEVNULL)
            with open(out, "rb") as f:
                return f.read()

        archive("stored", "--compression", "none", "--info-compression", "none")
        archive("lzma", "--compression", "lzma", "--info-compression", "lzma")
        archive("lz4", "--compression", "lz4")
        lz4hc = archive("lz4hc-info-at-end", "--compression", "lz4hc", "--info-at-end")
        archive("mixed-small-blocks", "--block-size", "300", "--compression", "none,lzma,lz4,lz4hc")
        for seed, data in (("truncated", lz4hc[:-40]), ("header-only", lz4hc[:40]),
                           ("signature-VelmoWeb", b"VelmoWeb\0\0\0\0\x06")):
            with open(os.path.join(OUT, seed), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
