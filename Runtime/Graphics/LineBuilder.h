#pragma once
// The ribbon geometry of lines and trails: a polyline becomes one triangle strip with two vertices per point
// (offset across the line by half the width), optional filled corners and half-disc end caps, a colour and
// texture coordinates along the line, and on request normals and tangents. Offsets are computed in a working
// space (positionTransform maps the points into it) and the vertices are written in the space that
// outputTransform maps the working space to. The builder keeps no state; it runs on job threads and reads
// only its arguments.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

enum LineAlignment
{
    // Offsets face an eye at the working-space origin.
    kLineAlignmentView = 0,
    // Offsets lie in the working xy plane, seen along the working z axis.
    kLineAlignmentLocal = 1,
};

enum LineTextureMode
{
    kLineTextureStretch = 0,
    kLineTextureTile = 1,
    kLineTextureDistributePerSegment = 2,
    kLineTextureRepeatPerSegment = 3,
};

struct LineParameters
{
    float widthMultiplier = 1.0f;
    AnimationCurve widthCurve;
    Gradient colorGradient;
    int32_t numCornerVertices = 0;
    int32_t numCapVertices = 0;
    int32_t alignment = kLineAlignmentView;
    int32_t textureMode = kLineTextureStretch;
    bool generateLightingData = false;
};

struct LineVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};

struct LineVertexLit
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;
    float tangent[4];
};

static_assert(sizeof(LineVertex) == 24, "line vertices are tightly packed");
static_assert(sizeof(LineVertexLit) == 52, "lit line vertices are tightly packed");

namespace LineBuilder
{
// Vertices one build writes for `count` points (a closed line passes its point count + 1).
size_t GetVertexCount(const LineParameters& parameters, int count, bool closed);

// Writes the strip into output (LineVertexLit when parameters.generateLightingData, else LineVertex), room
// for GetVertexCount vertices; returns the vertices written. count >= 2; a closed line reads count - 1
// points and closes the loop itself.
size_t Build(void* output, const LineParameters& parameters, const Matrix4x4f& positionTransform,
             const Matrix4x4f& outputTransform, const Vector3f* positions, int count, bool closed);
} // namespace LineBuilder
