#!/usr/bin/env python3
"""Writes CurveAndColorReference.inc beside this script: expected values for the animation-curve,
gradient and colour-conversion tests, computed independently of the engine's code.

- Curves: cubic Hermite segments in the basis-function form, in double precision, with the wrap
  kinds defined geometrically (repeat as a modulo, ping-pong as a reflection), stepped segments
  holding their left value, the cache's shortest segment (0.0001) on the cached paths, and tangents
  as the secant slopes and their weighted averages.
- Gradients: the key search and blending rules, with single-precision rounding emulated where the
  result is quantised (key times, the 65535 time scale, 8-bit colours, baked sample times).
- Colours: Python's colorsys for RGB <-> HSV, math.pow for the sRGB curves, the black-body
  polynomial fits in double precision, and single-precision emulation for the 8-bit conversions.

Inputs are rounded to single precision first, as the engine stores them. Run once with python3;
the output is committed and the build does not run this script."""
import colorsys
import math
import os
import struct

INF = float('inf')


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


def c_float(v):
    if v == INF:
        return 'kRefInf'
    if v == -INF:
        return '-kRefInf'
    if v != v:
        return 'kRefNaN'
    text = '%.9g' % f32(v)  # nine significant digits give the float back exactly
    if 'e' not in text and '.' not in text:
        text += '.0'
    return text + 'f'


# ---------------------------------------------------------------------------------------------
# Curves


class Key:
    def __init__(self, time, value, in_slope=0.0, out_slope=0.0):
        self.time = f32(time)
        self.value = value if isinstance(value, (list, tuple)) else [value]
        self.value = [f32(v) for v in self.value]
        self.in_slope = in_slope if isinstance(in_slope, (list, tuple)) else [in_slope] * len(self.value)
        self.out_slope = out_slope if isinstance(out_slope, (list, tuple)) else [out_slope] * len(self.value)
        self.in_slope = [f32(v) for v in self.in_slope]
        self.out_slope = [f32(v) for v in self.out_slope]


def hermite(u, p0, m0, m1, p1):
    """Basis-function form; m0 and m1 already scaled by the segment length."""
    h00 = 2 * u ** 3 - 3 * u ** 2 + 1
    h10 = u ** 3 - 2 * u ** 2 + u
    h01 = -2 * u ** 3 + 3 * u ** 2
    h11 = u ** 3 - u ** 2
    return h00 * p0 + h10 * m0 + h01 * p1 + h11 * m1


def hermite_derivative(u, p0, m0, m1, p1):
    """d/du of the Hermite cubic."""
    return ((6 * u ** 2 - 6 * u) * p0 + (3 * u ** 2 - 4 * u + 1) * m0 + (-6 * u ** 2 + 6 * u) * p1 +
            (3 * u ** 2 - 2 * u) * m1)


def stepped(lhs, rhs, c, whole):
    comps = range(len(lhs.value)) if whole else [c]
    return any(lhs.out_slope[i] == INF or rhs.in_slope[i] == INF for i in comps)


def segment_value(keys, w, min_length, whole):
    """Value at w in [first, last] on the segment containing it."""
    n = len(keys)
    if w >= keys[-1].time:
        return list(keys[-1].value)
    lhs_index = max(i for i in range(n - 1) if keys[i].time <= w) if w >= keys[0].time else 0
    lhs, rhs = keys[lhs_index], keys[lhs_index + 1]
    length = max(rhs.time - lhs.time, min_length)
    u = (w - lhs.time) / length if length != 0 else 0.0
    out = []
    for c in range(len(lhs.value)):
        if stepped(lhs, rhs, c, whole):
            out.append(lhs.value[c])
        elif length == 0:
            out.append(lhs.value[c])
        else:
            out.append(hermite(u, lhs.value[c], lhs.out_slope[c] * length, rhs.in_slope[c] * length, rhs.value[c]))
    return out


PINGPONG, REPEAT, CLAMP, DEFAULT = 0, 1, 2, 3


def wrap(keys, t, kind):
    first, last = keys[0].time, keys[-1].time
    length = last - first
    if kind == CLAMP:
        return first if t < first else last
    if kind == PINGPONG:
        u = (t - first) % (2 * length)
        return first + (u if u <= length else 2 * length - u)
    return first + (t - first) % length


def evaluate_uncached(keys, pre, post, t):
    if len(keys) == 0:
        return 0.0
    if len(keys) == 1:
        return keys[0].value[0]
    w = t
    if t < keys[0].time:
        w = wrap(keys, t, pre)
    elif t > keys[-1].time:
        w = wrap(keys, t, post)
    return segment_value(keys, w, 0.0, False)[0]


def evaluate_cached(keys, pre, post, t):
    """The wrapping evaluation: repeat and clamp through the cache, the other kinds uncached."""
    if len(keys) == 1:
        return keys[0].value[0]
    first, last = keys[0].time, keys[-1].time
    if t >= last:
        if post == REPEAT:
            return segment_value(keys, min(max(wrap(keys, t, REPEAT), first), last), 0.0001, False)[0]
        if post == CLAMP:
            return keys[-1].value[0]
        return evaluate_uncached(keys, pre, post, t)
    if t < first:
        if pre == REPEAT:
            return segment_value(keys, wrap(keys, t, REPEAT), 0.0001, False)[0]
        if pre == CLAMP:
            return keys[0].value[0]
        return evaluate_uncached(keys, pre, post, t)
    return segment_value(keys, t, 0.0001, False)[0]


def evaluate_clamped(keys, t, whole=False):
    if t > keys[-1].time:
        return list(keys[-1].value)
    if t < keys[0].time:
        return list(keys[0].value)
    return segment_value(keys, t, 0.0001, whole)


def check_not_on_step(keys, w, name):
    for i in range(len(keys) - 1):
        if keys[i].out_slope[0] == INF or keys[i + 1].in_slope[0] == INF:
            for k in (keys[i], keys[i + 1]):
                assert abs(w - k.time) > 1e-4, '%s: sample %r wraps onto the stepped key at %r' % (name, w, k.time)


S = 0.7
FLOAT_CURVES = [
    ('Smoothstep01Clamp', CLAMP, CLAMP, [Key(0, 0), Key(1, 1)],
     [0.5, 0.25, 0.75, 1.0, 0.0, -1.0, 2.0, 0.5]),
    ('Smoothstep01Repeat', REPEAT, REPEAT, [Key(0, 0), Key(1, 1)],
     [0.5, 1.0, 1.25, 2.75, -0.25, -3.5, 0.999, 1.0]),
    ('PingPongLine', PINGPONG, PINGPONG, [Key(0, 0, 1, 1), Key(2, 2, 1, 1)],
     [3.0, 5.0, -1.0, 0.5, 7.25, -6.5, 2.0, 4.0]),
    ('Irregular', REPEAT, PINGPONG,
     [Key(-1.0, 2.0, -0.5, -0.5), Key(0.3, -1.0, 1.5, 1.5), Key(0.45, 0.25, 4.0, -2.0), Key(1.7, 3.0, 0.0, 0.0),
      Key(2.5, 1.0, -3.0, S)],
     # forward inside the keys, backward, jumps, repeats, exactly on keys, both sides outside
     [-1.0, -0.9, -0.5, 0.0, 0.3, 0.31, 0.4, 0.45, 0.5, 1.0, 1.7, 2.0, 2.49, 2.4, 1.2, 0.44, 0.35, -0.95,
      2.6, 3.3, 4.9, 6.1, -1.5, -2.6, -3.8, -7.05, 0.46, 0.46, 2.5]),
    ('Stepped', DEFAULT, CLAMP,
     [Key(0, 1.0, 0.0, 2.0), Key(1, 3.0, 1.0, INF), Key(2, -1.0, 0.5, -1.5), Key(3, 0.5, 0.0, 0.0),
      Key(4, 2.0, INF, 0.0)],
     [0.5, 1.0, 1.5, 1.99, 2.5, 2.75, 2.0, 3.5, 3.99, 4.0, 5.0, -0.5, -2.25, 1.25]),
    ('ShortSegment', CLAMP, CLAMP, [Key(0, 0), Key(0.00005, 1)],
     [0.000025, 0.00001, 0.00004, 0.0]),
    ('DefaultKinds', DEFAULT, DEFAULT,
     [Key(1.0, 0.0, 2.0, 2.0), Key(2.0, 1.0, -1.0, -1.0), Key(4.0, -2.0, 0.0, 0.0)],
     [0.25, -2.5, 4.5, 7.75, 3.0, 1.0]),
]


def float_curve_tables():
    keys_out, curves_out, samples_out = [], [], []
    for name, pre, post, keys, times in FLOAT_CURVES:
        curves_out.append('    {"%s", %d, %d, %d, %d, %d, %d},' % (name, pre, post, len(keys_out), len(keys),
                                                                  len(samples_out), len(times)))
        for k in keys:
            keys_out.append('    {%s, %s, %s, %s},' % (c_float(k.time), c_float(k.value[0]), c_float(k.in_slope[0]),
                                                      c_float(k.out_slope[0])))
        for t in times:
            t = f32(t)
            first, last = keys[0].time, keys[-1].time
            # Sampling exactly on a stepped key is well defined; rounding a wrapped time onto one is not.
            kind = pre if t < first else post
            if (t < first or t > last) and kind != CLAMP:
                check_not_on_step(keys, wrap(keys, t, kind), name)
            elif t not in [k.time for k in keys]:
                check_not_on_step(keys, t, name)
            samples_out.append('    {%s, %s, %s, %s},' % (
                c_float(t), c_float(evaluate_cached(keys, pre, post, t)), c_float(evaluate_uncached(keys, pre, post, t)),
                c_float(evaluate_clamped(keys, t)[0])))
    return keys_out, curves_out, samples_out


VEC3_KEYS = [
    Key(0.0, [0.0, 1.0, -2.0], [0.0, 0.0, 0.0], [1.0, -1.0, 0.5]),
    Key(0.5, [1.0, 1.0, 3.0], [2.0, INF, 0.0], [0.0, 0.0, 0.0]),
    Key(2.0, [-1.0, 0.0, 3.0], [0.0, 0.0, -1.0], [INF, 0.0, 0.0]),
    Key(3.0, [0.5, 2.0, 1.0], [0.0, 0.0, 0.0], [0.0, 0.0, 0.0]),
]
QUAT_KEYS = [
    Key(0.0, [0.0, 0.0, 0.0, 1.0], [0.0, 0.0, 0.0, 0.0], [0.2, 0.0, 0.0, -0.1]),
    Key(1.0, [0.0, 0.70710677, 0.0, 0.70710677], [0.0, 0.5, 0.0, -0.5], [0.0, 0.3, 0.0, -0.3]),
    Key(2.0, [0.5, 0.5, 0.5, 0.5], [0.1, 0.1, 0.1, 0.1], [0.0, 0.0, INF, 0.0]),
    Key(3.0, [0.0, 0.0, 1.0, 0.0], [0.0, 0.0, 0.0, 0.0], [0.0, 0.0, 0.0, 0.0]),
]
VECTOR_TIMES = [-1.0, 0.0, 0.25, 0.5, 1.0, 1.9, 2.0, 2.5, 2.99, 3.0, 4.0, 1.2, 0.1]


def vector_tables(keys, whole):
    keys_out = []
    for k in keys:
        keys_out.append('    {%s, {%s}, {%s}, {%s}},' % (
            c_float(k.time), ', '.join(map(c_float, k.value)), ', '.join(map(c_float, k.in_slope)),
            ', '.join(map(c_float, k.out_slope))))
    samples_out = []
    for t in VECTOR_TIMES:
        samples_out.append('    {%s, {%s}},' % (c_float(t), ', '.join(map(c_float, evaluate_clamped(keys, f32(t), whole)))))
    return keys_out, samples_out


TANGENT_KEYS = [Key(0.0, 1.0), Key(0.5, 2.0), Key(0.500005, 2.5), Key(1.5, -1.0), Key(3.0, 0.5), Key(4.0, 4.0)]
WEIGHTS = [0.0, 0.5, -0.3]


def secant(keys, i, j):
    return (keys[j].value[0] - keys[i].value[0]) / (keys[j].time - keys[i].time)


def guarded(keys, i, j):
    return secant(keys, i, j) if abs(keys[j].time - keys[i].time) > 0.00001 else 0.0


def smooth(keys, i, w):
    n = len(keys)
    if i == 0:
        return secant(keys, 0, 1)
    if i == n - 1:
        return secant(keys, n - 2, n - 1)
    return (w + 1) / 2 * guarded(keys, i - 1, i) + (1 - w) / 2 * guarded(keys, i, i + 1)


def smooth_looped(keys, i, w):
    n = len(keys)
    before = n - 2 if i == 0 else i - 1
    after = 1 if i == n - 1 else i + 1
    return (w + 1) / 2 * guarded(keys, before, i) + (1 - w) / 2 * guarded(keys, i, after)


def tangent_tables():
    keys_out = ['    {%s, %s},' % (c_float(k.time), c_float(k.value[0])) for k in TANGENT_KEYS]
    smooth_out = []
    for w in WEIGHTS:
        for i in range(len(TANGENT_KEYS)):
            smooth_out.append('    {%d, %s, %s, %s},' % (i, c_float(w), c_float(smooth(TANGENT_KEYS, i, w)),
                                                          c_float(smooth_looped(TANGENT_KEYS, i, w))))
    linear_out = []
    n = len(TANGENT_KEYS)
    for i in range(n):
        in_slope = secant(TANGENT_KEYS, i - 1, i) if i > 0 else 0.0
        out_slope = secant(TANGENT_KEYS, i, i + 1) if i < n - 1 else 0.0
        linear_out.append('    {%s, %s},' % (c_float(in_slope), c_float(out_slope)))
    return keys_out, smooth_out, linear_out


INTERPOLATE_CASES = [
    (Key(0.0, 0.0, 0.0, 1.0), Key(2.0, 4.0, -1.0, 0.0), [0.5, 1.0, 1.5, 0.0, 2.0, 2.00001, -0.00001]),
    (Key(1.0, 2.0, 0.0, -3.0), Key(1.5, -2.0, 6.0, 0.0), [1.1, 1.25, 1.49, 0.9, 1.6]),
    (Key(-1.0, 1.0, 0.0, 0.0), Key(1.0, 1.0, 0.0, 0.0), [0.0, 0.7]),
    (Key(-1.0, 1.0, 0.0, 0.5), Key(1.0, 1.0, 0.5, 0.0), [0.0, 0.7]),
]


def interpolate(lhs, rhs, x):
    if lhs.value == rhs.value and lhs.in_slope[0] == 0 and lhs.out_slope[0] == 0:
        return lhs.value[0], 0.0
    length = rhs.time - lhs.time
    u = (x - lhs.time) / length
    if u < -0.00001:
        return lhs.value[0], 0.0
    if u > 1.00001:
        return rhs.value[0], 0.0
    args = (lhs.value[0], lhs.out_slope[0] * length, rhs.in_slope[0] * length, rhs.value[0])
    return hermite(u, *args), hermite_derivative(u, *args) / length


def interpolate_tables():
    out = []
    for lhs, rhs, times in INTERPOLATE_CASES:
        for x in times:
            x = f32(x)
            value, slope = interpolate(lhs, rhs, x)
            out.append('    {{%s, %s, %s, %s}, {%s, %s, %s, %s}, %s, %s, %s},' % (
                c_float(lhs.time), c_float(lhs.value[0]), c_float(lhs.in_slope[0]), c_float(lhs.out_slope[0]),
                c_float(rhs.time), c_float(rhs.value[0]), c_float(rhs.in_slope[0]), c_float(rhs.out_slope[0]),
                c_float(x), c_float(value), c_float(slope)))
    return out


# ---------------------------------------------------------------------------------------------
# Gradients (single precision emulated)

TIME_SCALE = 65535.0
INV_TIME_SCALE = f32(1.5259022e-5)


def quantize_time(t):
    t = f32(t)
    if not t > 0:
        return 0
    return int(f32(f32(min(t, 1.0) * TIME_SCALE) + 0.5))


def stable_sorted(items, key):
    return sorted(items, key=key)  # Python's sort is stable, as the exchange sort is


class RefGradient:
    def __init__(self, name, colour_keys, alpha_keys, mode):
        self.name = name
        self.mode = mode
        self.colour_input = [([f32(c) for c in rgb], f32(t)) for rgb, t in colour_keys]
        self.alpha_input = [(f32(a), f32(t)) for a, t in alpha_keys]
        colours = stable_sorted([(quantize_time(t), rgb) for rgb, t in self.colour_input[:8]], key=lambda e: e[0])
        alphas = stable_sorted([(quantize_time(t), a) for a, t in self.alpha_input[:8]], key=lambda e: e[0])
        if len(colours) < 2:
            colours = [(0, colours[0][1]), (65535, colours[0][1])]
        if len(alphas) < 2:
            alphas = [(0, alphas[0][1]), (65535, alphas[0][1])]
        self.colours = colours
        self.alphas = alphas

    @staticmethod
    def channel(keys, scaled, getter, fixed):
        t = min(max(scaled, float(keys[0][0])), float(keys[-1][0]))
        if fixed:
            j = next(i for i, k in enumerate(keys) if k[0] >= t)
            return getter(keys[j][1])
        j = next((i for i in range(1, len(keys)) if keys[i][0] >= t), len(keys) - 1)
        t0, t1 = float(keys[j - 1][0]), float(keys[j][0])
        f = min(f32(f32(t - t0) / f32(max(t1 - t0, f32(0.000001)))), 1.0)
        v0, v1 = getter(keys[j - 1][1]), getter(keys[j][1])
        return f32(v0 + f32(f * f32(v1 - v0)))

    def evaluate(self, t):
        scaled = f32(f32(t) * TIME_SCALE)
        fixed = self.mode != 0
        rgb = [self.channel(self.colours, scaled, lambda v, c=c: v[c], fixed) for c in range(3)]
        a = self.channel(self.alphas, scaled, lambda v: v, fixed)
        return rgb + [a]


def to_byte_rounded(v):
    v = f32(v)
    if not v > 0:
        return 0
    if v >= 1:
        return 255
    return int(f32(f32(v * 255.0) + 0.5))


def to_byte_truncated(v):
    v = f32(v)
    if not v > 0:
        return 0
    if v >= 1:
        return 255
    return int(f32(v * 255.0))


def bake(g):
    times = [f32(t * INV_TIME_SCALE) for t, _ in g.colours] + [f32(t / TIME_SCALE) for t, _ in g.alphas]
    unique = []
    for t in times:
        if t not in unique:
            unique.append(t)
    if g.mode == 1:
        unique = [f32(t - INV_TIME_SCALE) for t in unique]
    if len(unique) < 2:
        unique.append(1.0)
    else:
        unique.sort()
        if len(unique) > 15:
            unique[-1] = 1.0
        else:
            unique.append(1.0)
    count = len(unique)
    while len(unique) % 4:
        unique.append(1.0)
    colours = [[to_byte_rounded(c) for c in g.evaluate(t)] for t in unique]
    inverse = [0.0] + [f32(1.0 / d) if d != 0 else INF for d in
                       (f32(unique[k] - unique[k - 1]) for k in range(1, len(unique)))]
    return count, unique, colours, inverse


GRADIENTS = [
    RefGradient('BlendFourKeys',
                [((0, 0, 0), 0.0), ((1, 0.5, 0.25), 0.3), ((0.2, 0.8, 1), 0.7), ((1, 1, 1), 1.0)],
                [(1.0, 0.0), (0.0, 0.5), (1.0, 1.0)], 0),
    RefGradient('FixedFourKeys',
                [((0, 0, 0), 0.0), ((1, 0.5, 0.25), 0.3), ((0.2, 0.8, 1), 0.7), ((1, 1, 1), 1.0)],
                [(1.0, 0.0), (0.0, 0.5), (1.0, 1.0)], 1),
    RefGradient('SharedKeyTime',
                [((0, 0, 0), 0.0), ((1, 0, 0), 30000 / 65535.0), ((0, 0, 1), 30000 / 65535.0), ((1, 1, 1), 1.0)],
                [(0.25, 0.2), (0.75, 0.8)], 0),
    RefGradient('UnsortedInput',
                [((0.9, 0.1, 0.1), 0.8), ((0.1, 0.9, 0.1), 0.2), ((0.1, 0.1, 0.9), 0.2), ((0.6, 0.6, 0.6), 0.5)],
                [(0.3, 0.9), (0.6, 0.1)], 0),
    RefGradient('EightAndEight',
                [((i / 7.0, 1 - i / 7.0, 0.5), 0.05 + 0.13 * i) for i in range(8)],
                [(0.125 * i, 0.02 + 0.135 * i) for i in range(8)], 0),
    RefGradient('FixedEightColourKeys',
                [((i / 7.0, 0.25, 1 - i / 7.0), i / 7.0) for i in range(8)],
                [(0.5, 0.4), (1.0, 0.6)], 1),
    RefGradient('OneKeyEach', [((0.2, 0.4, 0.6), 0.3)], [(0.5, 0.9)], 0),
]
GRADIENT_TIMES = [-0.5, 0.0, 0.01, 0.1, 0.2, 0.25, 0.3, 0.31, 0.45, 0.5, 0.55, 0.7, 0.75, 0.9, 0.99, 1.0, 1.5,
                  30000 / 65535.0, 30001 / 65535.0, 0.4577707]


def gradient_tables():
    gradients_out, colour_keys_out, alpha_keys_out, samples_out, bakes_out = [], [], [], [], []
    for g in GRADIENTS:
        gradients_out.append('    {"%s", %d, %d, %d, %d, %d, %d, %d},' % (
            g.name, g.mode, len(colour_keys_out), len(g.colour_input), len(alpha_keys_out), len(g.alpha_input),
            len(samples_out), len(GRADIENT_TIMES)))
        for rgb, t in g.colour_input:
            colour_keys_out.append('    {{%s, %s, %s, 1.0f}, %s},' % (*map(c_float, rgb), c_float(t)))
        for a, t in g.alpha_input:
            alpha_keys_out.append('    {%s, %s},' % (c_float(a), c_float(t)))
        for t in GRADIENT_TIMES:
            colour = g.evaluate(t)
            samples_out.append('    {%s, {%s}, {%s}},' % (
                c_float(t), ', '.join(map(c_float, colour)), ', '.join(str(to_byte_rounded(c)) for c in colour)))
        count, times, colours, inverse = bake(g)
        pad = lambda values, fill: values + [fill] * (16 - len(values))
        bakes_out.append('    {%d, %d, {%s}, {%s}, {%s}},' % (
            count, len(times), ', '.join(map(c_float, pad(times, 0.0))),
            ', '.join('{%d, %d, %d, %d}' % tuple(c) for c in pad(colours, [0, 0, 0, 0])),
            ', '.join(map(c_float, pad(inverse, 0.0)))))
    return gradients_out, colour_keys_out, alpha_keys_out, samples_out, bakes_out


# ---------------------------------------------------------------------------------------------
# Colour conversions


def gamma_to_linear(v):
    if v <= f32(0.04045):
        return v / 12.92
    if v < 1:
        return ((v + 0.055) / 1.055) ** 2.4
    if v == 1:
        return 1.0
    return v ** 2.2


def linear_to_gamma(v):
    if v <= 0:
        return 0.0
    if v <= f32(0.0031308):
        return v * 12.92
    if v < 1:
        return 1.055 * v ** (1 / 2.4) - 0.055
    if v == 1:
        return 1.0
    return v ** (1 / 2.2)


GAMMA_VALUES = [-0.5, 0.0, 0.001, 0.0031308, 0.0031309, 0.02, 0.04045, 0.04046, 0.1, 0.214, 0.5, 0.7353569,
                0.9, 0.999, 1.0, 1.0001, 1.5, 2.0, 4.0]

HSV_COLOURS = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (0.5, 0.5, 0.5), (0.2, 0.4, 0.6), (0.9, 0.3, 0.1),
               (0.1, 0.95, 0.3), (0.3, 0.2, 0.25), (0.25, 0.25, 0.8), (0.6, 0.6, 0.1), (0.6, 0.1, 0.6),
               (0.1, 0.6, 0.6), (1.5, 0.75, 0.25), (0.001, 0.002, 0.0015), (1, 1, 0.999)]
HSV_INPUTS = [(0.0, 1.0, 1.0), (0.1, 0.5, 0.8), (0.2, 1.0, 0.5), (0.35, 0.25, 1.0), (0.5, 0.9, 0.9),
              (0.6, 0.6, 0.3), (0.75, 1.0, 1.0), (0.9, 0.4, 0.7), (0.999, 1.0, 1.0), (1.0, 0.5, 0.5),
              (0.3, 0.7, 1.8), (0.8, 0.3, 2.5), (0.55, 1.0, 0.0)]

BYTE_VALUES = [-1.0, -0.0, 0.0, 0.001, 0.00196, 0.00197, 0.1, 0.25, 0.49999997, 0.5, 0.50196081, 0.75, 0.998,
               0.999, 0.99999994, 1.0, 2.0, 1 / 255.0, 127.5 / 255.0, 128 / 255.0]

KELVINS = [0.0, 500.0, 999.0, 1000.0, 1500.0, 2700.0, 4000.0, 5500.0, 6500.0, 6569.0, 6570.0, 6571.0, 8000.0,
           10000.0, 25000.0, 40000.0, 50000.0]


def kelvin_to_rgb(kelvin):
    kelvin = f32(kelvin)
    x = 1.0 if kelvin < 1000 else f32(min(kelvin, 40000.0) / 1000.0)
    x2 = x * x
    edge = f32(6.57)
    if x < edge:
        r = 1.0
        g = (414.271 * x - 399.809 + 111.543 * x2) / (164.143 * x + 2779.24 + 84.7356 * x2)
    else:
        r = (0.216422 * x + 1.35651 + 0.000633715 * x2) / (0.918711 * x - 3.24223)
        g = (734.616 * x + 1370.38 + 0.689955 * x2) / (1699.87 * x - 4625.69)
    b = 1.0 if x > edge else (348.963 - 523.53 * x + 183.62 * x2) / (2848.82 - 214.52 * x + 78.8614 * x2)
    return [min(max(c, 0.0), 1.0) for c in (r, g, b)]


def colour_tables():
    gamma_out = ['    {%s, %s, %s},' % (c_float(v), c_float(gamma_to_linear(f32(v))), c_float(linear_to_gamma(f32(v))))
                 for v in GAMMA_VALUES]
    to_hsv_out = []
    for rgb in HSV_COLOURS:
        rgb = [f32(c) for c in rgb]
        h, s, v = colorsys.rgb_to_hsv(*rgb)
        to_hsv_out.append('    {{%s, %s, %s}, %s, %s, %s},' % (*map(c_float, rgb), c_float(h), c_float(s), c_float(v)))
    from_hsv_out = []
    for h, s, v in HSV_INPUTS:
        h, s, v = f32(h), f32(s), f32(v)
        hdr = colorsys.hsv_to_rgb(h, s, v)
        ldr = [min(max(c, 0.0), 1.0) for c in hdr]
        from_hsv_out.append('    {%s, %s, %s, {%s}, {%s}},' % (c_float(h), c_float(s), c_float(v),
                                                                ', '.join(map(c_float, hdr)),
                                                                ', '.join(map(c_float, ldr))))
    bytes_out = ['    {%s, %d, %d},' % (c_float(v), to_byte_rounded(v), to_byte_truncated(v)) for v in BYTE_VALUES]
    # Every byte back to a float: b / 255 rounded to single precision.
    from_bytes = ', '.join(c_float(f32(b / 255.0)) for b in range(256))
    kelvin_out = ['    {%s, {%s}},' % (c_float(k), ', '.join(map(c_float, kelvin_to_rgb(k)))) for k in KELVINS]
    return gamma_out, to_hsv_out, from_hsv_out, bytes_out, from_bytes, kelvin_out


def block(decl, rows):
    return '%s = {\n%s\n};\n' % (decl, '\n'.join(rows))


def main():
    out = ['// generated by Runtime/Math/Tests/GenerateCurveAndColorReference.py; do not edit',
           '// Included by the curve, gradient and colour tests inside their reference namespace, which',
           '// defines the record types and kRefInf.', '']
    keys, curves, samples = float_curve_tables()
    out.append(block('const RefFloatKey kRefFloatKeys[]', keys))
    out.append(block('const RefFloatCurve kRefFloatCurves[]', curves))
    out.append(block('const RefFloatSample kRefFloatSamples[]', samples))
    vec3_keys, vec3_samples = vector_tables(VEC3_KEYS, False)
    out.append(block('const RefVec3Key kRefVec3Keys[]', vec3_keys))
    out.append(block('const RefVec3Sample kRefVec3Samples[]', vec3_samples))
    quat_keys, quat_samples = vector_tables(QUAT_KEYS, True)
    out.append(block('const RefQuatKey kRefQuatKeys[]', quat_keys))
    out.append(block('const RefQuatSample kRefQuatSamples[]', quat_samples))
    tangent_keys, smooth, linear = tangent_tables()
    out.append(block('const RefTangentKey kRefTangentKeys[]', tangent_keys))
    out.append(block('const RefSmoothCase kRefSmoothCases[]', smooth))
    out.append(block('const RefLinearTangents kRefLinearTangents[]', linear))
    out.append(block('const RefInterpolateCase kRefInterpolateCases[]', interpolate_tables()))
    gradients, colour_keys, alpha_keys, gradient_samples, bakes = gradient_tables()
    out.append(block('const RefGradient kRefGradients[]', gradients))
    out.append(block('const GradientColorKey kRefGradientColorKeys[]', colour_keys))
    out.append(block('const GradientAlphaKey kRefGradientAlphaKeys[]', alpha_keys))
    out.append(block('const RefGradientSample kRefGradientSamples[]', gradient_samples))
    out.append(block('const RefBakedGradient kRefBakedGradients[]', bakes))
    gamma, to_hsv, from_hsv, byte_rows, from_bytes, kelvins = colour_tables()
    out.append(block('const RefGammaCase kRefGammaCases[]', gamma))
    out.append(block('const RefToHSVCase kRefToHSVCases[]', to_hsv))
    out.append(block('const RefFromHSVCase kRefFromHSVCases[]', from_hsv))
    out.append(block('const RefByteCase kRefByteCases[]', byte_rows))
    out.append('const float kRefByteToFloat[256] = {%s};\n' % from_bytes)
    out.append(block('const RefKelvinCase kRefKelvinCases[]', kelvins))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'CurveAndColorReference.inc')
    with open(path, 'w') as f:
        f.write('\n'.join(out))


if __name__ == '__main__':
    main()
