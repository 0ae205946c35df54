#pragma once
// The geometry of billboard draws: every billboard of one asset becomes the asset's cut-out mesh with the
// instance's world position, scale and yaw in each vertex, so that one chunk of vertices and 16-bit indices
// draws many billboards at once with no per-billboard constants. Instances of the same asset are gathered
// into runs of at most floor(65535 / vertex count) instances (a run never passes the 16-bit index range).
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

struct BillboardData;

struct BillboardVertex
{
    Vector3f position; // the instance's world position
    Vector2f uv0;      // the asset vertex
    Vector4f uv1;      // scale x, scale y, yaw, 0
};
static_assert(sizeof(BillboardVertex) == 36, "billboard vertices are tightly packed");

struct BillboardInstance
{
    const BillboardData* data = nullptr;
    Vector3f position = Vector3f::zero;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotation = 0.0f;
};

struct BillboardRun
{
    const BillboardData* data = nullptr;
    std::vector<size_t> instances; // indices into the instance list
};

// Instances of non-positive scale and of assets without drawable geometry are left out; each run starts at
// the next instance left and gathers the later instances of its asset, up to the run limit.
std::vector<BillboardRun> BuildBillboardRuns(const BillboardInstance* instances, size_t count);
// The largest run of an asset: floor(65535 / vertex count), 0 for an asset that cannot be drawn.
size_t GetMaxBillboardRunLength(const BillboardData& data);

// Writes instances [first, first + count) of a run as instances first.. of its chunk: every asset index
// plus n x vertex count for the n-th instance of the chunk, and one vertex per asset vertex and instance.
void FillBillboardGeometry(const BillboardData& data, const BillboardInstance* instances, const size_t* order,
                           size_t first, size_t count, BillboardVertex* vertices, uint16_t* indices);

// The camera's billboard orientation: the tangent (the camera z axis crossed with up, or the camera x axis
// when looking straight up or down), the normal (up crossed with the tangent) and the camera's yaw in
// [0, 2 pi).
struct BillboardCameraParams
{
    Vector3f normal;
    Vector3f tangent;
    float angle;
};
BillboardCameraParams ComputeBillboardCameraParams(const Matrix4x4f& viewMatrix);
