#!/usr/bin/env python3
"""Checks 2D polygon work against shapely, an independent geometry library.

Reads a JSON file of cases. Each case has "paths" (the input: outlines combined by the even-odd rule or, with
"union": true, merged by union) and the engine's results: "pieces" (convex polygons that must tile the input
exactly) and/or "outlines" (the merged outlines, combined by the even-odd rule, that must cover the input).
Prints one line per case and exits 1 if any check fails.
"""
import json
import sys
from functools import reduce

from shapely.geometry import Polygon
from shapely.ops import unary_union

TOLERANCE = 1e-4


def region_of(paths, union):
    polygons = [Polygon(p).buffer(0) for p in paths]
    if union:
        return unary_union(polygons)
    return reduce(lambda a, b: a.symmetric_difference(b), polygons)


def holes_of(region):
    parts = getattr(region, "geoms", [region])
    return sum(len(part.interiors) for part in parts)


def check(case):
    errors = []
    region = region_of(case["paths"], case.get("union", False))
    if "pieces" in case:
        pieces = [Polygon(p) for p in case["pieces"]]
        total = 0.0
        for index, piece in enumerate(pieces):
            if not piece.is_valid or piece.area <= 0.0:
                errors.append("piece %d is not a simple polygon" % index)
                continue
            if piece.convex_hull.area - piece.area > TOLERANCE:
                errors.append("piece %d is not convex" % index)
            total += piece.area
        covered = unary_union(pieces)
        if abs(total - covered.area) > TOLERANCE:
            errors.append("pieces overlap by %.6f" % (total - covered.area))
        difference = covered.symmetric_difference(region).area
        if difference > TOLERANCE:
            errors.append("pieces differ from the input by an area of %.6f" % difference)
    if "outlines" in case:
        outlined = region_of(case["outlines"], False)
        difference = outlined.symmetric_difference(region).area
        if difference > TOLERANCE:
            errors.append("outlines differ from the input by an area of %.6f" % difference)
        if "holes" in case and holes_of(region) != case["holes"]:
            errors.append("the input has %d holes, the engine counted %d" % (holes_of(region), case["holes"]))
    print("%s: area %.6f, holes %d: %s" % (case["name"], region.area, holes_of(region),
                                            "; ".join(errors) if errors else "ok"))
    return not errors


def main():
    with open(sys.argv[1], encoding="utf-8") as source:
        cases = json.load(source)
    results = [check(case) for case in cases]
    sys.exit(0 if all(results) else 1)


if __name__ == "__main__":
    main()
