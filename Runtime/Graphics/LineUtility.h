#pragma once
// Reduction of a polyline to the points worth keeping (Ramer-Douglas-Peucker): every point farther than the
// tolerance from the chord of the range it lies in is kept, recursively. The first and last index are always
// kept; a closed outline that repeats its first point is measured against its last distinct point.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

// Appends the indices to keep, ascending, after what `keep` already holds; fewer than two points append
// nothing.
void GeneratePointsToKeep3D(const Vector3f* points, size_t count, float tolerance, dynamic_array<int>& keep);
void GeneratePointsToKeep2D(const Vector2f* points, size_t count, float tolerance, dynamic_array<int>& keep);
