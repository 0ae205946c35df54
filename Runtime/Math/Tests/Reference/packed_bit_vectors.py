#!/usr/bin/env python3
"""Golden packed bit vectors, computed independently of the engine.

Prints one line per case: name, item count, bit size, then the data bytes in hex. The float cases use
numpy-free single-precision arithmetic through struct round trips, as the encoder works in single
precision.
"""
import math
import struct


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def pack_items(items, bits):
    value = 0
    for i, q in enumerate(items):
        value |= q << (i * bits)
    size = (len(items) * bits + 7) // 8
    return value.to_bytes(size, 'little') if size else b''


def encode_float(values, bits, adjust):
    lo, hi = min(values), max(values)
    rng = f32(hi - lo)
    if rng > 0 and adjust:
        bits += math.ceil(math.log2(rng))
    bits = max(0, min(bits, 24))
    if lo == hi:
        bits = 0
    if bits == 0:
        return bits, b''
    scale = f32(1.0 / rng)
    top = (1 << bits) - 1
    items = []
    for v in values:
        t = min(max(f32(f32(v - lo) * scale), 0.0), 1.0)
        items.append(min(int(f32(f32(top * t) + 0.5)), top))
    return bits, pack_items(items, bits)


def encode_int(values):
    bits = max(values).bit_length() if values else 0
    return bits, pack_items(values, bits)


def encode_quat(q):
    largest = 0
    for i in range(1, 4):
        if abs(q[i]) > abs(q[largest]):
            largest = i
    code = largest + (4 if q[largest] < 0 else 0)
    value, shift = code, 3
    for i in range(4):
        if i == largest:
            continue
        bits = 9 if i == (code + 1) % 4 else 10
        t = min(max(f32((q[i] + 1.0) * 0.5), 0.0), 1.0)
        value |= int(f32(((1 << bits) - 1) * t)) << shift
        shift += bits
    return value.to_bytes(4, 'little')


CASES = [
    ('float_0_half_1', lambda: encode_float([0.0, 0.5, 1.0], 8, False), 3),
    ('float_adjust_range4', lambda: encode_float([1.0, 3.0, 5.0], 8, True), 3),
    ('float_many', lambda: encode_float([math.sin(i) * 3.0 for i in range(10)], 11, False), 10),
    ('int_0123', lambda: encode_int([0, 1, 2, 3]), 4),
    ('int_mixed', lambda: encode_int([5, 1000, 7, 65535, 12]), 5),
    ('quat_neg_w', lambda: (32, encode_quat([0.0, 0.0, 0.0, -1.0])), 1),
    ('quat_tie_xy', lambda: (32, encode_quat([0.5, -0.5, 0.5, 0.5])), 1),
]

for name, encode, count in CASES:
    bits, data = encode()
    print(name, count, bits, data.hex())
