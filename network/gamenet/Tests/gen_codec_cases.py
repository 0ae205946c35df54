#!/usr/bin/env python3
"""Writes codec_cases.lua: a differential table for the message schema codec.

Each case holds the field specs (and "proto" sub-schemas), a message table, the bytes its encoding
must give (computed here with Python's struct, independently of the codec), the table their
decoding must give, and the same bytes as a string.pack format and flat argument list, so that the
test can check them against Lua's own string.pack too. Large cases carry a length and a zlib crc32
instead of the bytes.

Run: python3 gen_codec_cases.py > codec_cases.lua   (the output is committed; CI does not rerun it)
"""
import math
import random
import struct
import sys
import zlib

SEED = 20240611
INT64_MIN = -(1 << 63)
INT64_MAX = (1 << 63) - 1
BUFFER_SIZE = 131072
HEX_LIMIT = 512

WIDTH = {"C": 1, "c": 1, "H": 2, "h": 2, "I": 4, "i": 4, "L": 8, "l": 8}
PACK = {"C": "B", "c": "b", "H": "H", "h": "h", "I": "I4", "i": "i4", "L": "i8", "l": "i8", "f": "f"}
SIGNED = "chiLl"
STRUCT = {"C": "B", "c": "b", "H": "H", "h": "h", "I": "I", "i": "i", "L": "q", "l": "q"}

# Strings that Lua's number conversion reads, with the integer and the float they give (None: none).
NUMERIC_STRINGS = [
    ("42", 42, 42.0), ("-7", -7, -7.0), ("3.0", 3, 3.0), ("3.5", None, 3.5), ("0x1F", 31, 31.0),
    (" 12 ", 12, 12.0), ("1e2", 100, 100.0), ("abc", None, None), ("", None, None),
]


class EncodeFails(Exception):
    pass


class LuaExpr:
    """A value given to Lua as an expression (big strings and lists) with its Python twin."""

    def __init__(self, text, value):
        self.text = text
        self.value = value


class Bool:
    def __init__(self, value):
        self.value = value


class NumStr:
    def __init__(self, text, as_int, as_float):
        self.text, self.as_int, self.as_float = text, as_int, as_float


# ---------------------------------------------------------------- Lua's conversions

def plain(v):
    return v.value if isinstance(v, LuaExpr) else v


def lua_to_integer(v):
    """Lua 5.3 integer conversion: integers, integral floats in range and numeric strings; else 0."""
    v = plain(v)
    if isinstance(v, NumStr):
        return v.as_int if v.as_int is not None else 0
    if isinstance(v, bool) or isinstance(v, Bool):
        return 0
    if isinstance(v, int):
        return v
    if isinstance(v, float):
        if math.isfinite(v) and v.is_integer() and -2.0 ** 63 <= v < 2.0 ** 63:
            return int(v)
        return 0
    return 0


def lua_to_number(v):
    v = plain(v)
    if isinstance(v, NumStr):
        return v.as_float if v.as_float is not None else 0.0
    if isinstance(v, (Bool, bool)):
        return 0.0
    if isinstance(v, int):
        return float(v)
    if isinstance(v, float):
        return v
    return 0.0


def lua_number_text(v):
    if isinstance(v, int):
        return str(v)
    text = "%.14g" % v
    if all(ch in "-0123456789" for ch in text):
        text += ".0"
    return text


def lua_to_string(v):
    v = plain(v)
    if isinstance(v, (bytes, bytearray)):
        return bytes(v)
    if isinstance(v, str):
        return v.encode("latin-1")
    if isinstance(v, NumStr):
        return v.text.encode()
    if isinstance(v, (Bool, bool)):
        return b""
    if isinstance(v, (int, float)):
        return lua_number_text(v).encode()
    return b""


def to_single(x):
    """IEEE round to nearest single; overflow gives infinity (as the C conversion does)."""
    try:
        return struct.unpack(">f", struct.pack(">f", x))[0]
    except OverflowError:
        limit = (2.0 - 2.0 ** -24) * 2.0 ** 127
        magnitude = math.inf if abs(x) >= limit else struct.unpack(">f", b"\x7f\x7f\xff\xff")[0]
        return math.copysign(magnitude, x)


# ---------------------------------------------------------------- reference encoder and decoder

def low_bits(value, letter):
    bits = WIDTH[letter] * 8
    value &= (1 << bits) - 1
    if letter in SIGNED and value >= 1 << (bits - 1):
        value -= 1 << bits
    return value


def encode_fields(fields, table, out, pack):
    for field in fields:
        encode_field(field, table.get(field["name"]) if isinstance(table, dict) else None, out, pack)


def encode_field(field, value, out, pack):
    t = field["type"]
    if t in WIDTH:
        v = low_bits(lua_to_integer(value), t)
        out += struct.pack(">" + STRUCT[t], v)
        pack.append((PACK[t], v))
    elif t == "f":
        single = to_single(lua_to_number(value))
        out += struct.pack(">f", single)
        pack.append(("f", single))
    elif t == "s":
        data = lua_to_string(value)
        if len(data) > 0xFFFF:
            raise EncodeFails("string too long")
        out += struct.pack(">H", len(data)) + data
        pack.append(("s2", data))
    elif t in "DU":
        v = plain(value)
        if not isinstance(v, dict):
            raise EncodeFails("record is not a table")
        encode_fields(field["fields"], v, out, pack)
    elif t == "T":
        v = plain(value)
        if not isinstance(v, list):
            raise EncodeFails("list is not a table")
        if len(v) > 0xFFFF:
            raise EncodeFails("list too long")
        out += struct.pack(">H", len(v))
        pack.append(("H", len(v)))
        for element in v:
            if not isinstance(element, dict):
                raise EncodeFails("element is not a table")
            encode_fields(field["fields"], element, out, pack)
    else:
        raise EncodeFails("unknown type")
    if len(out) > BUFFER_SIZE:
        raise EncodeFails("buffer overflow")


class DecodeFails(Exception):
    pass


def decode_fields(fields, data, pos):
    table = {}
    for field in fields:
        pos = decode_field(field, data, pos, table)
    return table, pos


def take(data, pos, n):
    if pos + n > len(data):
        raise DecodeFails("short")
    return data[pos:pos + n], pos + n


def decode_field(field, data, pos, table):
    t = field["type"]
    if t in WIDTH:
        raw, pos = take(data, pos, WIDTH[t])
        table[field["name"]] = struct.unpack(">" + STRUCT[t], raw)[0]
    elif t == "f":
        raw, pos = take(data, pos, 4)
        table[field["name"]] = float(struct.unpack(">f", raw)[0])
    elif t == "s":
        raw, pos = take(data, pos, 2)
        n = struct.unpack(">H", raw)[0]
        raw, pos = take(data, pos, n)
        table[field["name"]] = bytes(raw)
    elif t in "DU":
        sub, pos = decode_fields(field["fields"], data, pos)
        table[field["name"]] = sub
    elif t == "T":
        raw, pos = take(data, pos, 2)
        n = struct.unpack(">H", raw)[0]
        items = []
        for _ in range(n):
            element, pos = decode_fields(field["fields"], data, pos)
            items.append(element)
        table[field["name"]] = items
    else:
        raise DecodeFails("unknown type")
    return pos


# ---------------------------------------------------------------- Lua literals

def lua_string(data):
    out = ['"']
    for byte in data:
        ch = chr(byte)
        if 32 <= byte < 127 and ch not in '"\\':
            out.append(ch)
        else:
            out.append("\\%03d" % byte)
    out.append('"')
    return "".join(out)


def lua_float(v):
    if math.isnan(v):
        return "(0/0)"
    if math.isinf(v):
        return "math.huge" if v > 0 else "-math.huge"
    return repr(float(v))


def lua_value(v):
    if isinstance(v, LuaExpr):
        return v.text
    if isinstance(v, NumStr):
        return lua_string(v.text.encode())
    if isinstance(v, Bool):
        return "true" if v.value else "false"
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, int):
        return "math.mininteger" if v == INT64_MIN else str(v)
    if isinstance(v, float):
        return lua_float(v)
    if isinstance(v, (bytes, bytearray)):
        return lua_string(v)
    if isinstance(v, str):
        return lua_string(v.encode("latin-1"))
    if isinstance(v, list):
        return "{" + ", ".join(lua_value(x) for x in v) + "}"
    if isinstance(v, dict):
        parts = []
        for key, x in v.items():
            if x is None:
                continue
            parts.append("%s = %s" % (key, lua_value(x)))
        return "{" + ", ".join(parts) + "}"
    raise TypeError(repr(v))


# ---------------------------------------------------------------- random schemas and values

class Schema:
    def __init__(self, rng):
        self.rng = rng
        self.proto = {}

    def new_proto(self, fields):
        name = "P%d" % (len(self.proto) + 1)
        self.proto[name] = [self.full_spec(f) for f in fields]
        return name

    def scalar_letter(self):
        return self.rng.choice("CcHhIiLlfs")

    def fields(self, depth, count=None, inline=False):
        rng = self.rng
        n = count if count is not None else rng.randint(1, 4)
        result = []
        for i in range(n):
            name = "%s%d" % ("abcdefgh"[depth], i)
            roll = rng.random()
            if depth < 3 and roll < 0.15:
                result.append(self.record(name, depth))
            elif depth < 3 and roll < 0.30 and not inline:
                sub = self.fields(depth + 1, inline=True)
                result.append({"name": name, "type": "T", "fields": sub})
            elif inline and depth < 3 and roll < 0.33:
                result.append({"name": name, "type": "T", "fields": []})  # short form "x@T"
            else:
                result.append({"name": name, "type": self.scalar_letter(), "fields": []})
        return result

    def record(self, name, depth):
        rng = self.rng
        letter = rng.choice("DU")
        if rng.random() < 0.2:
            return {"name": name, "type": letter, "fields": [], "bare": True}
        sub = self.fields(depth + 1)
        proto = self.new_proto(sub)
        return {"name": name, "type": letter, "fields": sub, "proto": proto,
                "brackets": rng.choice(["()", "[]"])}

    def type_text(self, f):
        t = f["type"]
        if t in "DU" and "proto" in f:
            return t + f["brackets"][0] + f["proto"] + f["brackets"][1]
        if t in WIDTH or t in "fs":
            # Characters after the type letter are ignored.
            if self.rng.random() < 0.05:
                return t + "x"
        return t

    def short_spec(self, f):
        return "%s@%s" % (f["name"], self.type_text(f))

    def full_spec(self, f):
        if f["type"] == "T":
            return "%s__T__%s" % (f["name"], "##".join(self.short_spec(s) for s in f["fields"]))
        return "%s__%s" % (f["name"], self.type_text(f))


def random_scalar(rng, t):
    value = random_scalar_any(rng, t)
    # Lua has no integers beyond 64 bits: such a literal is a float there.
    if isinstance(value, int) and not isinstance(value, bool) and not INT64_MIN <= value <= INT64_MAX:
        return float(value)
    return value


def random_scalar_any(rng, t):
    roll = rng.random()
    if t in WIDTH:
        bits = WIDTH[t] * 8
        lo, hi = (-(1 << (bits - 1)), (1 << (bits - 1)) - 1) if t in SIGNED else (0, (1 << bits) - 1)
        if roll < 0.35:
            return rng.randint(lo, hi)
        if roll < 0.55:
            return rng.choice([lo, hi, lo - 1, hi + 1, 0, -1, 1 << bits, INT64_MIN, INT64_MAX])
        if roll < 0.65:
            return rng.randint(INT64_MIN, INT64_MAX)
        if roll < 0.75:
            return rng.choice([3.0, -2.0, 2.0 ** 40, 3.5, -0.25, 1e300, -0.0, 2.0 ** 63, -2.0 ** 63])
        if roll < 0.85:
            s = rng.choice(NUMERIC_STRINGS)
            return NumStr(*s)
        if roll < 0.92:
            return None
        return Bool(rng.random() < 0.5)
    if t == "f":
        if roll < 0.4:
            return rng.uniform(-1e6, 1e6)
        if roll < 0.6:
            return rng.choice([0.0, -0.0, 1.5, 0.1, 1e39, -1e39, 1e-50, 3.4028235e38, 2.0 ** -149,
                               math.inf, -math.inf])
        if roll < 0.75:
            return rng.randint(-(1 << 40), 1 << 40)
        if roll < 0.85:
            return NumStr(*rng.choice(NUMERIC_STRINGS))
        if roll < 0.93:
            return None
        return Bool(True)
    # s
    if roll < 0.55:
        return bytes(rng.randint(0, 255) for _ in range(rng.randint(0, 20)))
    if roll < 0.7:
        return rng.choice([0, -12, 123456789, INT64_MIN])
    if roll < 0.8:
        return rng.choice([1.5, 3.0, -0.25, 1e20, 1e100, 2.0 ** 53])
    if roll < 0.9:
        return None
    return Bool(False)


def random_value(rng, fields, depth=0):
    table = {}
    for f in fields:
        t = f["type"]
        if t in "DU":
            roll = rng.random()
            if roll < 0.04:
                table[f["name"]] = None  # a missing record fails the encoding
            elif roll < 0.06:
                table[f["name"]] = 5
            else:
                table[f["name"]] = random_value(rng, f["fields"], depth + 1)
        elif t == "T":
            roll = rng.random()
            if roll < 0.03:
                table[f["name"]] = None
            else:
                items = [random_value(rng, f["fields"], depth + 1) for _ in range(rng.randint(0, 4))]
                if items and rng.random() < 0.04:
                    items[rng.randrange(len(items))] = 7  # an element that is not a table
                table[f["name"]] = items
        else:
            table[f["name"]] = random_scalar(rng, t)
    return table


# ---------------------------------------------------------------- cases

def make_case(name, fields, value, specs, proto, decoded_lua=None, value_lua=None):
    case = {"name": name, "specs": specs, "proto": proto,
            "value": value_lua if value_lua is not None else lua_value(value)}
    out = bytearray()
    pack = []
    try:
        encode_field({"name": "m", "type": "D", "fields": fields}, value, out, pack)
    except EncodeFails as why:
        case["fails"] = str(why)
        return case
    data = bytes(out)
    if len(data) <= HEX_LIMIT:
        case["hex"] = data.hex().upper()
        if len(pack) <= 150:
            case["fmt"] = ">" + "".join(p[0] for p in pack)
            case["args"] = "{" + ", ".join(
                lua_float(v) if isinstance(v, float) else lua_value(v) for _, v in pack) + "}"
    else:
        case["len"] = len(data)
        case["crc"] = zlib.crc32(data)
    if not fields and not data:
        case["decoded"] = "{}"
        return case
    try:
        table, _ = decode_fields(fields, data, 0)
        if len(data) == 0 and fields:
            raise DecodeFails("empty payload for a schema with fields")
        case["decoded"] = decoded_lua if decoded_lua is not None else lua_value(table)
    except DecodeFails:
        case["decoded"] = "false"
    return case


def random_cases(rng, count):
    cases = []
    for n in range(count):
        schema = Schema(rng)
        fields = schema.fields(0, count=rng.randint(0, 5))
        specs = [schema.full_spec(f) for f in fields]
        value = random_value(rng, fields)
        cases.append(make_case("random %d" % (n + 1), fields, value, specs, dict(schema.proto)))
    return cases


def scalar(name, t):
    return {"name": name, "type": t, "fields": []}


def edge_cases():
    cases = []
    # Every letter at its limits and just past them.
    for t in "CcHhIiLl":
        bits = WIDTH[t] * 8
        lo, hi = (-(1 << (bits - 1)), (1 << (bits - 1)) - 1) if t in SIGNED else (0, (1 << bits) - 1)
        values = [lo, hi, max(lo - 1, INT64_MIN), min(hi + 1, INT64_MAX), INT64_MIN, INT64_MAX, -1]
        for i, v in enumerate(values):
            cases.append(make_case("limits %s #%d" % (t, i), [scalar("v", t)], {"v": v}, ["v__" + t], {}))
    for i, v in enumerate([0.0, -0.0, 1.0 / 3.0, 3.4028235677973366e38, 3.4028235677973366e38 * 1.0000001,
                           1e39, -1e39, 1.401298464324817e-45, 1e-46, math.inf, -math.inf]):
        cases.append(make_case("limits f #%d" % i, [scalar("v", "f")], {"v": v}, ["v__f"], {}))
    # Strings near the 16-bit limits: counts are unsigned both ways, up to 65535 bytes.
    for n in [0, 1, 255, 256, 32767, 32768, 65535, 65536]:
        text = "a" * n
        decoded = '{v = ("a"):rep(%d)}' % n
        cases.append(make_case("string of %d bytes" % n, [scalar("v", "s")], {"v": text}, ["v__s"], {},
                               decoded_lua=decoded, value_lua='{v = ("a"):rep(%d)}' % n))
    # Lists near the 16-bit limits: counts are unsigned both ways, up to 65535 elements.
    element = [scalar("v", "C")]
    for n in [0, 1, 32767, 32768, 65535, 65536]:
        items = [{"v": i} for i in range(1, n + 1)]
        value_lua = "{l = rep_list(%d, function(i) return {v = i} end)}" % n
        decoded_lua = "{l = rep_list(%d, function(i) return {v = i %% 256} end)}" % n
        cases.append(make_case("list of %d records" % n, [{"name": "l", "type": "T", "fields": element}],
                               {"l": LuaExpr(value_lua, items)}, ["l__T__v@C"], {},
                               decoded_lua=decoded_lua, value_lua=value_lua))
    # The encoding buffer holds exactly 131072 bytes.
    two = [scalar("a", "s"), scalar("b", "s")]
    cases.append(make_case("fills the buffer", two, {"a": "x" * 65535, "b": "y" * 65533}, ["a__s", "b__s"], {},
                           decoded_lua='{a = ("x"):rep(65535), b = ("y"):rep(65533)}',
                           value_lua='{a = ("x"):rep(65535), b = ("y"):rep(65533)}'))
    three = two + [scalar("c", "C")]
    cases.append(make_case("one byte past the buffer", three, {"a": "x" * 65535, "b": "y" * 65533, "c": 1},
                           ["a__s", "b__s", "c__C"], {},
                           value_lua='{a = ("x"):rep(65535), b = ("y"):rep(65533), c = 1}'))
    # Records nested through "proto" several levels deep, and a list inside a sub-schema.
    inner = [scalar("z", "h"), {"name": "w", "type": "T", "fields": [scalar("q", "s"), scalar("r", "f")]}]
    middle = [scalar("y", "I"), {"name": "n", "type": "U", "fields": inner}]
    outer = [scalar("x", "c"), {"name": "m", "type": "D", "fields": middle}]
    fields = [{"name": "o", "type": "U", "fields": outer}, scalar("tail", "L")]
    value = {"o": {"x": -3, "m": {"y": 70000, "n": {"z": -300, "w": [{"q": "hi", "r": 0.5}, {"q": "", "r": -2.0}]}}},
             "tail": 1 << 40}
    proto = {"Outer": ["x__c", "m__D[Middle]"], "Middle": ["y__I", "n__U(Inner)"],
             "Inner": ["z__h", "w__T__q@s##r@f"]}
    cases.append(make_case("proto nesting three deep", fields, value, ["o__U(Outer)", "tail__L"], proto))
    # Empty schema and empty lists.
    cases.append(make_case("no fields", [], {}, [], {}))
    cases.append(make_case("empty list of records", [{"name": "l", "type": "T", "fields": [scalar("a", "I")]}],
                           {"l": []}, ["l__T__a@I"], {}))
    return cases


def emit(cases, out):
    out.write("-- generated by network/gamenet/Tests/gen_codec_cases.py; do not edit (committed test table)\n")
    out.write("local function rep_list(n, make) local t = {} for i = 1, n do t[i] = make(i) end return t end\n")
    out.write("return {\n")
    for case in cases:
        parts = ["name = %s" % lua_string(case["name"].encode())]
        parts.append("specs = {%s}" % ", ".join(lua_string(s.encode()) for s in case["specs"]))
        if case["proto"]:
            parts.append("proto = {%s}" % ", ".join(
                "%s = {%s}" % (k, ", ".join(lua_string(s.encode()) for s in v)) for k, v in case["proto"].items()))
        parts.append("value = %s" % case["value"])
        if "fails" in case:
            parts.append("fails = %s" % lua_string(case["fails"].encode()))
        else:
            if "hex" in case:
                parts.append('hex = "%s"' % case["hex"])
            else:
                parts.append("len = %d, crc = %d" % (case["len"], case["crc"]))
            if "fmt" in case:
                parts.append('fmt = "%s", args = %s' % (case["fmt"], case["args"]))
            parts.append("decoded = %s" % case["decoded"])
        out.write("  { " + ", ".join(parts) + " },\n")
    out.write("}\n")


def main():
    rng = random.Random(SEED)
    cases = edge_cases() + random_cases(rng, 300)
    emit(cases, sys.stdout)


if __name__ == "__main__":
    main()
