#pragma once
// Float paths to and from Clipper's 64-bit integer paths (coordinates × 10^7), and their union. Points
// that are not finite are skipped and coordinates beyond Clipper's range are clamped to it; Clipper's
// exceptions are caught here and turn into an empty result.
#include <vector>
#include <polyclipping/clipper.hpp>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"

inline constexpr double kClipperScale2D = 10000000.0;

// One integer coordinate from a float one: × 10^7 in single precision, truncated, clamped to the range.
ClipperLib::cInt ToClipperCoordinate2D(float value);

// Every point p of every path as pose·(p + offset) in integer coordinates; one path per path.
void ToClipperPaths2D(const std::vector<std::vector<Vector2f>>& paths, ClipperLib::Paths& out,
                      const Matrix4x4f& pose, const Vector2f& offset);
// The union of closed paths under the fill rule, then cleaned with distance 1.415 when asked. False (and
// an empty result) when Clipper failed.
bool UnionClipperPaths2D(const ClipperLib::Paths& in, ClipperLib::Paths& out, ClipperLib::PolyFillType fill,
                         bool clean);
// Integer paths back to floats, each coordinate × scale.
void FromClipperPaths2D(const ClipperLib::Paths& in, std::vector<std::vector<Vector2f>>& out, float scale);
