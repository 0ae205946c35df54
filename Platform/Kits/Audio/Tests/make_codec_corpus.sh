#!/bin/sh
# Seeds of the compressed-sound fuzz entry points: a short WAV made with Python's wave module, encoded by
# oggenc and lame, and a minimal four-channel module laid out with Python's struct module.
set -e
here=$(dirname "$0")/Corpus
tmp=$(mktemp -d)
python3 - "$tmp/s.wav" "$here/Tracker/tiny.mod" <<'PY'
import math, struct, sys, wave
w = wave.open(sys.argv[1], "wb")
w.setnchannels(1); w.setsampwidth(2); w.setframerate(22050)
w.writeframes(b"".join(struct.pack("<h", int(12000 * math.sin(i / 7.0))) for i in range(2205)))
w.close()
mod = bytearray(b"tiny".ljust(20, b"\0"))
for s in range(31):
    mod += b"\0" * 22 + struct.pack(">HBBHH", 8 if s == 0 else 0, 0, 64 if s == 0 else 0, 0, 8 if s == 0 else 1)
mod += bytes([1, 127]) + bytes(128) + b"M.K."
for row in range(64):
    for ch in range(4):
        mod += bytes([0x01, 0xAC, 0x10, 0x00]) if row % 16 == 0 and ch == 0 else bytes(4)
mod += bytes([0, 60, 100, 60, 0, 196, 156, 196] * 2)
open(sys.argv[2], "wb").write(mod)
PY
oggenc -Q -o "$here/Ogg/tiny.ogg" "$tmp/s.wav"
lame --quiet -b 32 "$tmp/s.wav" "$here/Mpeg/tiny.mp3"
rm -rf "$tmp"
