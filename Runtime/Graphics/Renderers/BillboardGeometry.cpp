#include "Runtime/Graphics/Renderers/BillboardGeometry.h"
#include <cmath>
#include <numbers>
#include "Runtime/Graphics/Renderers/BillboardAsset.h"

size_t GetMaxBillboardRunLength(const BillboardData& data)
{
    return data.IsDrawable() ? size_t(65535) / data.vertices.size() : 0;
}

std::vector<BillboardRun> BuildBillboardRuns(const BillboardInstance* instances, size_t count)
{
    std::vector<BillboardRun> runs;
    std::vector<bool> taken(count, false);
    auto drawable = [&](size_t i)
    {
        const BillboardInstance& b = instances[i];
        return b.scaleX > 0.0f && b.scaleY > 0.0f && b.data != nullptr &&
               GetMaxBillboardRunLength(*b.data) > 0;
    };
    for (size_t start = 0; start < count; ++start)
    {
        if (taken[start] || !drawable(start))
            continue;
        BillboardRun& run = runs.emplace_back();
        run.data = instances[start].data;
        const size_t limit = GetMaxBillboardRunLength(*run.data);
        for (size_t i = start; i < count && run.instances.size() < limit; ++i)
            if (!taken[i] && instances[i].data == run.data && drawable(i))
            {
                taken[i] = true;
                run.instances.push_back(i);
            }
    }
    return runs;
}

void FillBillboardGeometry(const BillboardData& data, const BillboardInstance* instances, const size_t* order,
                           size_t first, size_t count, BillboardVertex* vertices, uint16_t* indices)
{
    const size_t vertexCount = data.vertices.size();
    const size_t indexCount = data.indices.size();
    for (size_t n = first; n < first + count; ++n)
    {
        const BillboardInstance& instance = instances[order[n]];
        const uint16_t base = static_cast<uint16_t>(n * vertexCount);
        uint16_t* outIndices = indices + n * indexCount;
        for (size_t i = 0; i < indexCount; ++i)
            outIndices[i] = static_cast<uint16_t>(base + data.indices[i]);
        BillboardVertex* outVertices = vertices + n * vertexCount;
        const Vector4f scaleAndYaw(instance.scaleX, instance.scaleY, instance.rotation, 0.0f);
        for (size_t v = 0; v < vertexCount; ++v)
        {
            outVertices[v].position = instance.position;
            outVertices[v].uv0 = data.vertices[v];
            outVertices[v].uv1 = scaleAndYaw;
        }
    }
}

BillboardCameraParams ComputeBillboardCameraParams(const Matrix4x4f& viewMatrix)
{
    const Vector3f up(0.0f, 1.0f, 0.0f);
    const Vector4f zRow = viewMatrix.GetRow(2);
    const Vector3f z(zRow.x, zRow.y, zRow.z);
    Vector3f tangent = Cross(z, up);
    if (SqrMagnitude(tangent) <= 1e-6f)
    {
        const Vector4f xRow = viewMatrix.GetRow(0);
        tangent = Vector3f(xRow.x, xRow.y, xRow.z);
    }
    else
        tangent = Normalize(tangent);
    BillboardCameraParams params;
    params.tangent = tangent;
    params.normal = Normalize(Cross(up, tangent));
    params.angle = std::atan2(-tangent.x, tangent.z);
    if (params.angle < 0.0f)
        params.angle += 2.0f * std::numbers::pi_v<float>;
    return params;
}
