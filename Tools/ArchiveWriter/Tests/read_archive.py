#!/usr/bin/env python3
"""Independent reader of the archive layout (docs/Formats.md, "Archive"), for the writer's tests.

Usage: read_archive.py FILE OFFSET. Parses the big-endian header and info block with struct, expands
stored and LZMA blocks with Python's lzma module (raw LZMA1 after the 5 property bytes), and prints one
line per entry: "name flags size crc32" (zlib's CRC-32 of the entry's bytes, hex), then "data CRC".
"""
import lzma
import struct
import sys
import zlib


def cstring(data, at):
    end = data.index(b"\0", at)
    return data[at:end].decode(), end + 1


def expand(kind, packed, size):
    if kind == 0:
        return packed
    if kind != 1:
        raise SystemExit("compression kind %d is not read here" % kind)
    props, dictionary = packed[0], struct.unpack_from("<I", packed, 1)[0]
    lc, lp, pb = props % 9, (props // 9) % 5, props // 45
    decoder = lzma.LZMADecompressor(lzma.FORMAT_RAW, filters=[
        {"id": lzma.FILTER_LZMA1, "lc": lc, "lp": lp, "pb": pb, "dict_size": max(dictionary, 4096)}])
    return decoder.decompress(packed[5:], max_length=size)


def main():
    data = open(sys.argv[1], "rb").read()[int(sys.argv[2]):]
    signature, at = cstring(data, 0)
    assert signature == "VelmoFS", signature
    (version,) = struct.unpack_from(">I", data, at)
    at += 4
    _, at = cstring(data, at)
    _, at = cstring(data, at)
    archive_size, info_packed, info_size, flags = struct.unpack_from(">QIII", data, at)
    at += 20
    assert archive_size == len(data), (archive_size, len(data))
    if flags & 0x80:
        info_at, data_at = archive_size - info_packed, at
    else:
        info_at, data_at = at, at + info_packed
    info = expand(flags & 0x3F, data[info_at:info_at + info_packed], info_size)
    assert len(info) == info_size
    crc, block_count = struct.unpack_from(">II", info, 0)
    at = 8
    expanded = bytearray()
    for _ in range(block_count):
        size, packed, block_flags = struct.unpack_from(">IIH", info, at)
        at += 10
        block = expand(block_flags & 0x3F, data[data_at:data_at + packed], size)
        assert len(block) == size, (len(block), size)
        expanded += block
        data_at += packed
    (entry_count,) = struct.unpack_from(">I", info, at)
    at += 4
    for _ in range(entry_count):
        offset, size, entry_flags = struct.unpack_from(">QQI", info, at)
        name, at = cstring(info, at + 20)
        print("%s %d %d %08x" % (name, entry_flags, size, zlib.crc32(expanded[offset:offset + size])))
    assert at == len(info)
    print("data %08x" % crc)


if __name__ == "__main__":
    main()
