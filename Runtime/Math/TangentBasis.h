#pragma once
// Per-vertex tangent frames from triangles: each triangle corner contributes a tangent and a bitangent
// direction (double precision, weighted by the triangle's texture-space area and the corner's angle),
// and the accumulated directions are made orthonormal to the vertex normal with a handedness sign.
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

struct TangentAccumulator
{
    double tangent[3] = {};
    double bitangent[3] = {};
};

// Adds the triangle's contribution to the three corners' accumulators.
void ComputeTriangleTangentWeights(const Vector3f positions[3], const float uvs[3][2], TangentAccumulator* corners[3]);
// The unit tangent perpendicular to the normal and w = +1 or -1 (the bitangent's side), with an axis-based
// fallback frame when the accumulated directions degenerate.
Vector4f OrthonormalizeTangent(const TangentAccumulator& accumulator, const Vector3f& normal);
