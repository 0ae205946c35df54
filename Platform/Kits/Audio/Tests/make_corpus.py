#!/usr/bin/env python3
"""Writes the sound readers' fuzz corpus with Python's struct module from the byte layouts of
docs/formats/sound-bank.md and of RIFF WAVE files (run from this folder)."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Corpus", "Sound")


def bank(entries, payloads, version=1):
    head = b"VSBK" + struct.pack("<II", version, len(entries))
    offset = 12 + 40 * len(entries)
    table = b""
    for (codec, channels, rate, frames, loop_start, loop_end), data in zip(entries, payloads):
        table += struct.pack("<6IQQ", codec, channels, rate, frames, loop_start, loop_end, offset, len(data))
        offset += len(data)
    return head + table + b"".join(payloads)


def wav(fmt, channels, rate, bits, data):
    align = channels * bits // 8
    f = struct.pack("<HHIIHH", fmt, channels, rate, rate * align, align, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(f)) + f + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    os.makedirs(HERE, exist_ok=True)
    pcm = struct.pack("<8h", 0, 1000, 2000, 3000, -1000, -2000, 32767, -32768)
    files = {
        "bank_mono.bin": bank([(0, 1, 44100, 8, 2, 6)], [pcm]),
        "bank_two.bin": bank([(0, 2, 22050, 4, 0, 0), (0, 1, 48000, 8, 0, 0)], [pcm, pcm]),
        "bank_vorbis.bin": bank([(1, 1, 44100, 8, 0, 0)], [pcm]),
        "bank_truncated.bin": bank([(0, 1, 44100, 8, 0, 0)], [pcm])[:40],
        "bank_bad_range.bin": bank([(0, 1, 44100, 800, 0, 0)], [pcm]),
        "wav_16.wav": wav(1, 1, 44100, 16, pcm),
        "wav_24.wav": wav(1, 2, 48000, 24, bytes(range(12))),
        "wav_float.wav": wav(3, 1, 48000, 32, struct.pack("<3f", 0.5, -0.5, 1.0)),
        "wav_8.wav": wav(1, 1, 8000, 8, bytes([0, 128, 255])),
        "wav_bad_align.wav": wav(1, 2, 48000, 16, pcm)[:-3],
    }
    for name, data in files.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
