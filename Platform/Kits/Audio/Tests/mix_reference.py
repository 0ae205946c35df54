#!/usr/bin/env python3
"""Independent reference of the audio kit's mix, written from docs/audio-mixing.md with numpy and scipy.

Reads a scenario (JSON) from the file named by the first argument and writes the expected output,
interleaved stereo float64 little-endian, to standard output."""
import json
import math
import sys

import numpy as np
from scipy import signal

RATE = 48000
BLOCK = 1024


def cp(x):
    theta = (np.clip(x, -1.0, 1.0) + 1.0) * math.pi / 4.0
    return np.array([math.cos(theta), math.sin(theta)])


def bal(x):
    return np.minimum(1.0, math.sqrt(2.0) * cp(x))


def channel_gains(ch, listener, rolloff_scale):
    is3d = ch.get("mode3d", False)
    level = ch.get("panLevel", 1.0) if is3d else 0.0
    stereo = ch["sound"]["channels"] >= 2
    pan = bal if stereo else cp
    x3 = 0.0
    a = 1.0
    if is3d:
        d = np.array(ch["position"], dtype=float) - np.array(listener["position"], dtype=float)
        dist = float(np.linalg.norm(d))
        right = np.cross(np.array(listener["up"], dtype=float), np.array(listener["forward"], dtype=float))
        if dist > 0 and np.linalg.norm(right) > 0:
            x3 = float(np.clip(d.dot(right) / (dist * np.linalg.norm(right)), -1, 1))
            x3 *= 1.0 - ch.get("spread", 0.0) / 360.0
        if "attenuation" in ch:
            a = max(0.0, ch["attenuation"])
        else:
            lo, hi = ch.get("minDistance", 1.0), ch.get("maxDistance", 10000.0)
            dc = min(max(dist, lo), hi)
            a = lo / (lo + rolloff_scale * (dc - lo))
    att = 1.0 + level * (a - 1.0)
    v = 0.0 if ch.get("mute", False) else ch.get("volume", 1.0)
    return v * att * ((1.0 - level) * pan(ch.get("pan", 0.0)) + level * pan(x3))


def render_channel(ch, pitch, total, listener, rolloff_scale):
    snd = ch["sound"]
    nch = snd["channels"]
    data = np.array(snd["samples"], dtype=np.float64).reshape(-1, nch) / 32768.0
    frames = data.shape[0]
    loop_start = snd.get("loopStart", 0)
    loop_end = snd.get("loopEnd", 0) or frames
    looping = ch.get("loop", False)
    freq = ch.get("frequency", snd["rate"])
    step = int(round(freq * pitch / RATE * 2 ** 32))
    start = ch.get("start", 0)
    end = ch.get("end", 0) or total
    out = np.zeros((total, 2))
    g = channel_gains(ch, listener, rolloff_scale)
    phase = 0
    for n in range(start, min(end, total)):
        i = phase >> 32
        if looping and i >= loop_end:
            length = loop_end - loop_start
            i = loop_start + (i - loop_end) % length
            phase = (i << 32) | (phase & 0xFFFFFFFF)
        if i >= frames:
            break
        nxt = i + 1
        if looping and nxt >= loop_end:
            b = data[loop_start]
        elif nxt >= frames:
            b = np.zeros(nch)
        else:
            b = data[nxt]
        t = (phase & 0xFFFFFFFF) / 2 ** 32
        value = data[i] + (b - data[i]) * t
        if nch >= 2:
            out[n] += value[:2] * g
        else:
            out[n] += value[0] * g
        phase += step
    return out


def run_units(units, x):
    for u in units:
        kind = u["type"]
        if kind in ("lowpass", "highpass"):
            w0 = 2 * math.pi * u["cutoff"] / RATE
            alpha = math.sin(w0) / (2 * u["q"])
            c = math.cos(w0)
            if kind == "lowpass":
                b = [(1 - c) / 2, 1 - c, (1 - c) / 2]
            else:
                b = [(1 + c) / 2, -(1 + c), (1 + c) / 2]
            a = [1 + alpha, -2 * c, 1 - alpha]
            x = signal.lfilter(b, a, x, axis=0)
        elif kind == "echo":
            d = int(round(u["delay"] * RATE / 1000.0))
            den = np.zeros(d + 1)
            den[0] = 1.0
            den[d] = -u["decay"]
            line = signal.lfilter([1.0], den, x, axis=0)
            delayed = np.zeros_like(line)
            delayed[d:] = line[:-d]
            x = u["dry"] * x + u["wet"] * delayed
        elif kind == "distortion":
            level = min(u["level"], 0.99)
            k = 2 * level / (1 - level)
            x = x * (1 + k) / (1 + k * np.abs(x))
        elif kind == "chorus":
            delay = u["delay"] * RATE / 1000.0
            length = int(math.ceil(delay * 2.0)) + 4
            n = np.arange(x.shape[0])
            padded = np.vstack([np.zeros((length, 2)), x])
            out = u["dry"] * x
            for tap, wet in enumerate((u["wet1"], u["wet2"], u["wet3"])):
                d = delay * (1.0 + u["depth"] * np.sin(2 * math.pi * u["rate"] * n / RATE + tap * math.pi / 2))
                # The delayed signal read with linear interpolation; nothing before the start.
                back = n - d
                i0 = np.floor(back).astype(np.int64)
                t = back - i0
                a = padded[i0 + length]
                b = padded[i0 + 1 + length]
                out = out + wet * (a + (b - a) * t[:, None])
            x = out
        elif kind == "sfxreverb":
            lines = [1557, 1617, 1491, 1422]
            g = [10 ** (-3 * L / (u["decay"] * RATE)) for L in lines]
            buf = [np.zeros(L) for L in lines]
            pos = [0, 0, 0, 0]
            out = np.zeros_like(x)
            wetmb = u["room"] + u.get("level", 0.0)
            wet = 0.0 if wetmb <= -10000 else 10 ** (wetmb / 2000.0)
            dry = 0.0 if u["drymb"] <= -10000 else 10 ** (u["drymb"] / 2000.0)
            H = np.eye(4) - 0.5 * np.ones((4, 4))
            for k in range(x.shape[0]):
                y = np.array([buf[i][pos[i]] for i in range(4)])
                inp = 0.5 * (x[k, 0] + x[k, 1])
                fb = H.dot(y)
                for i in range(4):
                    buf[i][pos[i]] = inp + g[i] * fb[i]
                    pos[i] = (pos[i] + 1) % lines[i]
                out[k, 0] = dry * x[k, 0] + wet * 0.5 * (y[0] + y[2])
                out[k, 1] = dry * x[k, 1] + wet * 0.5 * (y[1] + y[3])
            x = out
        else:
            raise ValueError(kind)
    return x


def main():
    with open(sys.argv[1]) as f:
        sc = json.load(f)
    total = sc["blocks"] * BLOCK
    listener = sc.get("listener", {"position": [0, 0, 0], "forward": [0, 0, 1], "up": [0, 1, 0]})
    rolloff_scale = sc.get("rolloffScale", 1.0)
    groups = {g["name"]: g for g in sc.get("groups", [])}
    groups.setdefault("master", {"name": "master"})

    def pitch_of(name):
        p = 1.0
        while name is not None:
            p *= groups[name].get("pitch", 1.0)
            name = groups[name].get("parent", "master") if name != "master" else None
        return p

    # The reverb send: every channel's own output times its reverb mix, into one reverb whose decay and wet
    # level blend the active 3D reverbs by the listener's distance.
    send = np.zeros((total, 2))
    weights = decay = wet = 0.0
    for r in sc.get("reverbs", []):
        if not r.get("active", True):
            continue
        d = float(np.linalg.norm(np.array(r["position"], dtype=float) - np.array(listener["position"], dtype=float)))
        w = 1.0 if d <= r["min"] else (r["max"] - d) / (r["max"] - r["min"]) if d < r["max"] else 0.0
        if w <= 0:
            continue
        weights += w
        decay += w * r["decay"]
        wet += w * (0.0 if r["room"] <= -10000 else 10 ** (r["room"] / 2000.0))

    def group_out(name):
        acc = np.zeros((total, 2))
        for ch in sc.get("channels", []):
            if ch.get("group", "master") == name:
                out = render_channel(ch, pitch_of(name), total, listener, rolloff_scale)
                acc += out
                if weights > 0:
                    send[:] += out * ch.get("reverbMix", 1.0)
        for child in groups.values():
            if child["name"] != "master" and child.get("parent", "master") == name:
                acc += group_out(child["name"])
        if name == "master" and weights > 0:
            wet_level = wet / max(1.0, weights)
            wet_mb = max(-10000.0, 2000 * math.log10(wet_level)) if wet_level > 0 else -10000.0
            unit = {"type": "sfxreverb", "decay": min(max(decay / weights, 0.1), 20.0), "room": wet_mb,
                    "level": 0.0, "drymb": -10000}
            acc += run_units([unit], send)
        acc = run_units(groups[name].get("units", []), acc)
        gain = 0.0 if groups[name].get("mute", False) else groups[name].get("volume", 1.0)
        return acc * gain

    out = group_out("master")
    sys.stdout.buffer.write(out.astype("<f8").tobytes())


if __name__ == "__main__":
    main()
