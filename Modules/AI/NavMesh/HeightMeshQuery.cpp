#include "Modules/AI/NavMesh/HeightMeshQuery.h"

#include <algorithm>
#include <cmath>

namespace Nav
{
namespace
{
TerrainHeightFunction gTerrainHeight = nullptr;

bool BoxOverlapsColumn(const Vector3f& bmin, const Vector3f& bmax, const Vector3f& cmin, const Vector3f& cmax)
{
    return bmin.x <= cmax.x && bmax.x >= cmin.x && bmin.y <= cmax.y && bmax.y >= cmin.y && bmin.z <= cmax.z &&
           bmax.z >= cmin.z;
}

// Clips against one vertical plane: keeps points with axis value * sign >= limit * sign.
int ClipPlane(const Vector3f* in, int n, Vector3f* out, int axis, float limit, float sign)
{
    int m = 0;
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const float dj = (in[j][axis] - limit) * sign, di = (in[i][axis] - limit) * sign;
        const bool jin = dj >= 0.0f, iin = di >= 0.0f;
        if (jin != iin)
            out[m++] = in[j] + (in[i] - in[j]) * (dj / (dj - di));
        if (iin)
            out[m++] = in[i];
    }
    return m;
}

// Highest point of the triangle inside the column, false when it misses the column.
bool TriangleTop(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p, float e,
                 float& top)
{
    Vector3f bufA[8] = {a, b, c}, bufB[8];
    int n = 3;
    n = ClipPlane(bufA, n, bufB, 0, p.x - e, 1.0f);
    if (n < 3)
        return false;
    n = ClipPlane(bufB, n, bufA, 0, p.x + e, -1.0f);
    if (n < 3)
        return false;
    n = ClipPlane(bufA, n, bufB, 2, p.z - e, 1.0f);
    if (n < 3)
        return false;
    n = ClipPlane(bufB, n, bufA, 2, p.z + e, -1.0f);
    if (n < 3)
        return false;
    top = bufA[0].y;
    for (int i = 1; i < n; ++i)
        top = std::max(top, bufA[i].y);
    return true;
}
} // namespace

void SetTerrainHeightFunction(TerrainHeightFunction function)
{
    gTerrainHeight = function;
}

bool IsHeightMeshSound(const HeightMeshData& mesh)
{
    const size_t vertCount = mesh.m_Vertices.size();
    if (mesh.m_Indices.size() % 3 != 0)
        return false;
    for (int32_t index : mesh.m_Indices)
        if (index < 0 || (size_t)index >= vertCount)
            return false;
    const int64_t triCount = (int64_t)(mesh.m_Indices.size() / 3);
    const int64_t nodeCount = (int64_t)mesh.m_Nodes.size();
    for (int64_t k = 0; k < nodeCount; ++k)
    {
        const HeightMeshBVNode& node = mesh.m_Nodes[(size_t)k];
        if (node.i >= 0)
        {
            if (node.n < 0 || (int64_t)node.i + node.n > triCount)
                return false;
        }
        else if ((int64_t) - (int64_t)node.i > nodeCount - k)
            return false;
    }
    return true;
}

void HeightMeshQuery::SetHeightData(int32_t surfaceID, const HeightMeshes* heightMeshes,
                                    const dynamic_array<HeightmapData>* heightmaps, float cellSize,
                                    float agentClimb)
{
    const bool noMeshes = heightMeshes == nullptr || heightMeshes->empty();
    const bool noMaps = heightmaps == nullptr || heightmaps->empty();
    if (noMeshes && noMaps)
        return;
    Entry entry;
    if (heightMeshes)
        for (const HeightMeshData& mesh : *heightMeshes)
            if (IsHeightMeshSound(mesh))
                entry.meshes.push_back(&mesh);
    entry.heightmaps = heightmaps;
    entry.halfSize = std::max(cellSize, 0.001f);
    entry.climb = agentClimb;
    m_Entries[surfaceID] = entry;
}

void HeightMeshQuery::RemoveHeightData(int32_t surfaceID)
{
    m_Entries.erase(surfaceID);
}

bool HeightMeshQuery::HeightMeshHeight(const Vector3f& p, float& height) const
{
    float best = -HUGE_VALF;
    for (const auto& [id, entry] : m_Entries)
    {
        const float e = entry.halfSize, c = entry.climb;
        for (const HeightMeshData* mesh : entry.meshes)
        {
            const Vector3f cmin(p.x - e, best, p.z - e), cmax(p.x + e, p.y + c, p.z + e);
            const Vector3f bmin = mesh->m_Bounds.GetMin(), bmax = mesh->m_Bounds.GetMax();
            if (!BoxOverlapsColumn(bmin, bmax, cmin, cmax))
                continue;
            auto testTriangles = [&](int32_t first, int32_t count)
            {
                for (int32_t t = first; t < first + count; ++t)
                {
                    const int32_t* idx = &mesh->m_Indices[(size_t)t * 3];
                    float top;
                    if (TriangleTop(mesh->m_Vertices[idx[0]], mesh->m_Vertices[idx[1]],
                                    mesh->m_Vertices[idx[2]], p, e, top) &&
                        top < p.y + c && top > best)
                        best = top;
                }
            };
            if (mesh->m_Nodes.empty())
            {
                testTriangles(0, (int32_t)(mesh->m_Indices.size() / 3));
                continue;
            }
            const int32_t nodeCount = (int32_t)mesh->m_Nodes.size();
            for (int32_t k = 0; k < nodeCount;)
            {
                const HeightMeshBVNode& node = mesh->m_Nodes[(size_t)k];
                const Vector3f qmin(p.x - e, best, p.z - e);
                const bool overlap = BoxOverlapsColumn(node.min, node.max, qmin, cmax);
                const bool leaf = node.i >= 0;
                if (leaf && overlap)
                    testTriangles(node.i, node.n);
                k += (overlap || leaf) ? 1 : -node.i;
            }
        }
    }
    if (best == -HUGE_VALF)
        return false;
    height = best;
    return true;
}

bool HeightMeshQuery::TerrainHeight(const Vector3f& p, float& height) const
{
    if (!gTerrainHeight)
        return false;
    float best = -HUGE_VALF;
    for (const auto& [id, entry] : m_Entries)
    {
        if (!entry.heightmaps)
            continue;
        for (const HeightmapData& map : *entry.heightmaps)
        {
            float h;
            if (gTerrainHeight(map.terrainData.GetInstanceID(), map.position,
                               Vector3f(p.x, p.y + entry.climb, p.z), h) &&
                h < p.y && h > best)
                best = h;
        }
    }
    if (best == -HUGE_VALF)
        return false;
    height = best;
    return true;
}

bool HeightMeshQuery::GetHeight(Vector3f& position) const
{
    if (m_Entries.empty())
        return false;
    float h1 = 0.0f, h2 = 0.0f;
    const bool found1 = HeightMeshHeight(position, h1);
    const bool found2 = TerrainHeight(position, h2);
    if (found1 && found2)
        position.y = std::fabs(h1 - position.y) < std::fabs(h2 - position.y) ? h1 : h2;
    else if (found1)
        position.y = h1;
    else if (found2)
        position.y = h2;
    else
        return false;
    return true;
}

} // namespace Nav
