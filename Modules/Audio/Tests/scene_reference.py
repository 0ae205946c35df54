#!/usr/bin/env python3
"""Independent reference of the headless audio scene: reads the scene description (Data/Audio/
headless-scene.txt), derives each source's parameters as the audio source does (distance, spatial blend
curve, spread, rolloff by mode, the low-pass level over distance) and mixes them by docs/audio-mixing.md with
numpy and scipy.

Arguments: scene file, output frames, then one start DSP clock per source in file order. Writes the expected
interleaved stereo output (float64, little-endian) to standard output."""
import math
import sys

import numpy as np
from scipy import signal

RATE = 48000


def read_scene(path):
    scene = {"manager": {}, "listener": {}, "sources": {}}
    order = []
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            key, value = line.split("=", 1)
            name, field = key.split(".", 1)
            if name in ("manager", "listener"):
                scene[name][field] = value
            else:
                if name not in scene["sources"]:
                    scene["sources"][name] = {}
                    order.append(name)
                scene["sources"][name][field] = value
    return scene, order


def round_half_away(x):
    return math.copysign(math.floor(abs(x) + 0.5), x)


def samples_of(src):
    kind = src.get("kind", "sine")
    rate = int(src.get("rate", 48000))
    frames = int(src.get("frames", 48000))
    amp = float(src.get("amplitude", 0.5))
    out = np.zeros(frames)
    if kind == "noise":
        seed = int(src.get("seed", 1))
        for i in range(frames):
            seed = (seed * 1664525 + 1013904223) & 0xFFFFFFFF
            out[i] = max(-32768, min(32767, round_half_away(((seed >> 16) - 32768) * float(np.float32(amp)))))
    else:
        freq = float(np.float32(float(src.get("frequency", 440))))
        for i in range(frames):
            v = round_half_away(float(np.float32(amp)) * 32767.0 * math.sin(2 * math.pi * freq * i / rate))
            out[i] = max(-32768, min(32767, v))
    return out / 32768.0, rate


def hermite_curve(keys, t):
    if len(keys) == 1:
        return keys[0][1]
    if t <= keys[0][0]:
        return keys[0][1]
    if t >= keys[-1][0]:
        return keys[-1][1]
    for (t0, v0, _, out0), (t1, v1, in1, _) in zip(keys, keys[1:]):
        if t0 <= t <= t1:
            dx = t1 - t0
            s = (t - t0) / dx
            m0, m1 = out0 * dx, in1 * dx
            return ((2 * s ** 3 - 3 * s ** 2 + 1) * v0 + (s ** 3 - 2 * s ** 2 + s) * m0
                    + (-2 * s ** 3 + 3 * s ** 2) * v1 + (s ** 3 - s ** 2) * m1)
    return keys[-1][1]


def cp(x):
    theta = (min(max(x, -1.0), 1.0) + 1.0) * math.pi / 4.0
    return np.array([math.cos(theta), math.sin(theta)])


def main():
    scene, order = read_scene(sys.argv[1])
    total = int(sys.argv[2])
    starts = [int(a) for a in sys.argv[3:]]
    listener = np.array([float(v) for v in scene["listener"].get("position", "0 0 0").split()])
    right = np.cross([0.0, 1.0, 0.0], [0.0, 0.0, 1.0])
    rolloff_scale = float(scene["manager"].get("rolloff-scale", 1))
    group_volume = float(scene["manager"].get("volume", 1))
    out = np.zeros((total, 2))
    for name, start in zip(order, starts):
        src = scene["sources"][name]
        data, rate = samples_of(src)
        pos = np.array([float(v) for v in src["position"].split()])
        rel = pos - listener
        d = float(np.linalg.norm(rel))
        mn, mx = float(src.get("min-distance", 1)), float(src.get("max-distance", 500))
        keys = [tuple(float(v) for v in k.split()) for k in src.get("spatial-blend", "0 1 0 0").split(",")]
        level = min(max(hermite_curve(keys, d / mx if mx > 0 else 0), 0.0), 1.0)
        spread = min(max(float(src.get("spread", 0)) / 360.0, 0.0), 1.0) * 360.0
        mode = src.get("rolloff", "logarithmic")
        if mode == "logarithmic":
            dd = mn + rolloff_scale * (d - mn) if rolloff_scale != 1 and mn < d else d
            a = mn / max(dd, 0.000001)
        elif mode == "linear":
            a = (mx - d) / (mx - mn) if mx - mn > 0 else 1.0
        else:
            raise ValueError(mode)
        a = min(max(a, 0.0), 1.0)
        x3 = float(rel.dot(right)) / d * (1 - spread / 360.0) if d > 0 else 0.0
        pan = min(max(float(src.get("pan", 0)), -1.0), 1.0)
        volume = float(src.get("volume", 1))
        attenuation = 1 + level * (a - 1)
        gains = volume * attenuation * ((1 - level) * cp(pan) + level * cp(x3)) * group_volume
        pitch = abs(float(src.get("pitch", 1)))
        step = int(round(rate * pitch / RATE * 2 ** 32))
        frames = len(data)
        n = np.arange(0, max(0, total - start), dtype=object)
        phase = [k * step for k in n]
        # Whole-sound loop: the index wraps by the sound's length, the fraction is kept.
        idx = np.array([(p >> 32) % frames for p in phase], dtype=np.int64)
        frac = np.array([(p & 0xFFFFFFFF) / 2 ** 32 for p in phase])
        nxt = (idx + 1) % frames
        value = data[idx] + (data[nxt] - data[idx]) * frac
        own = np.zeros((total, 2))
        own[start:, 0] = value * gains[0]
        own[start:, 1] = value * gains[1]
        if "lowpass-level" in src:
            # The source's low-pass filter: RBJ biquad, cutoff 10 + 21990 · min(level, 1) Hz from the level curve
            # at distance / MaxDistance.
            lkeys = [tuple(float(v) for v in k.split()) for k in src["lowpass-level"].split(",")]
            b_level = hermite_curve(lkeys, d / mx if mx > 0 else 0)
            cutoff = 10.0 if b_level < 0 else 10.0 + 21990.0 * min(b_level, 1.0)
            q = min(max(float(src.get("lowpass-q", 1)), 1.0), 10.0)
            w0 = 2 * math.pi * cutoff / RATE
            alpha = math.sin(w0) / (2 * q)
            c = math.cos(w0)
            own = signal.lfilter([(1 - c) / 2, 1 - c, (1 - c) / 2], [1 + alpha, -2 * c, 1 - alpha], own, axis=0)
        out += own
    if "highpass-cutoff" in scene["listener"]:
        # A high-pass filter beside the listener shapes everything in the effect groups: every source here.
        cutoff = min(max(float(scene["listener"]["highpass-cutoff"]), 10.0), 22000.0)
        w0 = 2 * math.pi * cutoff / RATE
        alpha = math.sin(w0) / 2.0
        c = math.cos(w0)
        out = signal.lfilter([(1 + c) / 2, -(1 + c), (1 + c) / 2], [1 + alpha, -2 * c, 1 - alpha], out, axis=0)
    sys.stdout.buffer.write(out.astype("<f8").tobytes())


if __name__ == "__main__":
    main()
