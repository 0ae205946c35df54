#!/usr/bin/env python3
"""Reference of the JSON decoder tests: reads a JSON array of JSON texts (argv[1]) and prints, per text,
the canonical form of what decoding it into Lua tables gives (arrays keyed 1..n, null elements and
members absent): i:<int>, f:<%.17g>, s:<text>, b:true|false, {<key>=<value>;...} with keys n:<int> or
s:<text> in sorted order; a text Python refuses prints "error"."""
import json
import sys


def canonical(value):
    if isinstance(value, bool):
        return "b:" + ("true" if value else "false")
    if isinstance(value, int):
        if -(2 ** 63) <= value < 2 ** 63:
            return f"i:{value}"
        return "f:%.17g" % float(value)
    if isinstance(value, float):
        return "f:%.17g" % value
    if isinstance(value, str):
        return "s:" + value
    if isinstance(value, list):
        pairs = [(f"n:{i + 1}", canonical(v)) for i, v in enumerate(value) if v is not None]
    else:
        pairs = [(f"s:{k}", canonical(v)) for k, v in value.items() if v is not None]
    return "{" + ";".join(f"{k}={v}" for k, v in sorted(pairs)) + "}"


def main():
    with open(sys.argv[1], encoding="utf-8") as handle:
        texts = json.load(handle)
    for text in texts:
        try:
            value = json.loads(text)
        except ValueError:
            print("error")
            continue
        print("nil" if value is None else canonical(value))


if __name__ == "__main__":
    main()
