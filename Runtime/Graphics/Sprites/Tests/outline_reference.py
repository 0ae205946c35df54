#!/usr/bin/env python3
"""Checks traced sprite outlines and their triangulation against shapely, an independent geometry library.

Reads a JSON file of cases. Each case has the image size, its solid pixels ("solid": [x, y] pairs), the
traced "outer" and "holes" outlines and optionally "triangles" (three [x, y] corners each). Checks:
- every outline is a simple polygon;
- the region (outer outlines minus holes) strictly contains the centre of every solid pixel and does not
  contain the centre of any clear pixel farther than two pixels from every solid one;
- the triangles do not overlap and their union is the region.
Prints one line per failed check and exits 1 if any fails.
"""
import json
import sys

from shapely.geometry import Point, Polygon
from shapely.ops import unary_union

TOLERANCE = 1e-3


def check(index, case):
    errors = []
    outers = [Polygon(p) for p in case["outer"]]
    holes = [Polygon(p) for p in case["holes"]]
    for kind, polygons in (("outer", outers), ("hole", holes)):
        for i, polygon in enumerate(polygons):
            if not polygon.is_valid:
                errors.append("%s outline %d is not simple" % (kind, i))
    if errors:
        return errors
    region = unary_union(outers)
    if holes:
        region = region.difference(unary_union(holes))
    solid = {tuple(p) for p in case["solid"]}
    for x, y in solid:
        if not region.contains(Point(x + 0.5, y + 0.5)):
            errors.append("solid pixel (%d, %d) is outside the outlines" % (x, y))
            break
    for y in range(case["height"]):
        for x in range(case["width"]):
            if (x, y) in solid:
                continue
            near = any((x + dx, y + dy) in solid for dx in range(-2, 3) for dy in range(-2, 3))
            if not near and region.contains(Point(x + 0.5, y + 0.5)):
                errors.append("clear pixel (%d, %d) is inside the outlines" % (x, y))
                break
    if "triangles" in case:
        triangles = [Polygon(t) for t in case["triangles"]]
        total = sum(t.area for t in triangles)
        union = unary_union(triangles)
        if abs(total - union.area) > TOLERANCE:
            errors.append("triangles overlap: areas %.6f, union %.6f" % (total, union.area))
        difference = union.symmetric_difference(region).area
        if difference > TOLERANCE:
            errors.append("triangles differ from the region by %.6f" % difference)
    return ["case %d: %s" % (index, e) for e in errors]


def main():
    with open(sys.argv[1]) as f:
        cases = json.load(f)
    errors = []
    for index, case in enumerate(cases):
        errors.extend(check(index, case))
    for error in errors:
        print(error)
    print("%d cases, %d errors" % (len(cases), len(errors)))
    sys.exit(1 if errors else 0)


if __name__ == "__main__":
    main()
