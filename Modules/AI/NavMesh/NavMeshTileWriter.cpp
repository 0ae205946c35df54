// Writes a tile blob from a polygon mesh in voxel units, its detail mesh and a bounding-volume tree.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Modules/AI/NavMesh/NavMeshTileCreateParams.h"
#include "Modules/AI/NavMesh/NavMeshTileData.h"

namespace Nav
{
namespace
{
inline int PolyVertCount(const uint16_t* poly, int nvp)
{
    for (int j = 0; j < nvp; ++j)
        if (poly[j] == kPolyMeshNoIndex)
            return j;
    return nvp;
}

// Builder border direction (0 = x = 0, 1 = z = height, 2 = x = width, 3 = z = 0) to the tile side.
inline uint16_t PortalFromBorderDirection(uint16_t value)
{
    switch (value & 0xF)
    {
    case 0:
        return kNavMeshExtLink | 4;
    case 1:
        return kNavMeshExtLink | 2;
    case 2:
        return kNavMeshExtLink | 0;
    case 3:
        return kNavMeshExtLink | 6;
    default:
        return 0;
    }
}

inline uint16_t ClampQuant(float v)
{
    if (!(v > 0.0f))
        return 0;
    return v >= 65535.0f ? (uint16_t)0xFFFF : (uint16_t)(int)v;
}

// Every index of the input lies inside the arrays it names.
bool ValidateParams(const NavMeshTileCreateParams& p)
{
    if (p.maxVertsPerPoly < 3 || p.maxVertsPerPoly > kMaxVertsPerPoly || p.vertCount <= 0 ||
        p.vertCount >= 0xFFFF || p.verts == nullptr || p.polys == nullptr || p.polyCount <= 0 ||
        p.polyCount > kNavMeshMaxTilePolys || p.polyFlags == nullptr || p.polyAreas == nullptr ||
        !(p.cs > 0.0f))
        return false;
    const int nvp = p.maxVertsPerPoly;
    for (int i = 0; i < p.polyCount; ++i)
    {
        const uint16_t* poly = p.polys + (size_t)i * 2 * nvp;
        const int nv = PolyVertCount(poly, nvp);
        if (nv < 3)
            return false;
        for (int j = 0; j < nv; ++j)
        {
            if (poly[j] >= p.vertCount)
                return false;
            const uint16_t nei = poly[nvp + j];
            if ((nei & 0x8000) == 0 && nei >= p.polyCount)
                return false;
        }
        if (p.polyAreas[i] > 31)
            return false;
        if (p.detailMeshes)
        {
            const uint32_t* m = p.detailMeshes + (size_t)i * 4;
            if (m[1] < (uint32_t)nv || m[1] - nv > 0xFFFF || m[3] > 0xFFFF ||
                (uint64_t)m[0] + m[1] > (uint64_t)p.detailVertCount ||
                (uint64_t)m[2] + m[3] > (uint64_t)p.detailTriCount)
                return false;
            for (uint32_t t = 0; t < m[3]; ++t)
            {
                const uint16_t* tri = p.detailTris + 4 * ((size_t)m[2] + t);
                if (tri[0] >= m[1] || tri[1] >= m[1] || tri[2] >= m[1])
                    return false;
            }
        }
    }
    return p.detailMeshes == nullptr || (p.detailVerts != nullptr && p.detailTris != nullptr &&
                                         p.detailVertCount >= 0 && p.detailTriCount >= 0);
}

void SubdivideBVTree(NavMeshBVNode* items, int first, int end, int& counter, NavMeshBVNode* nodes)
{
    const int start = counter;
    NavMeshBVNode& node = nodes[counter++];
    const int count = end - first;
    if (count == 1)
    {
        node = items[first];
        return;
    }
    std::memcpy(node.bmin, items[first].bmin, sizeof(node.bmin));
    std::memcpy(node.bmax, items[first].bmax, sizeof(node.bmax));
    for (int i = first + 1; i < end; ++i)
        for (int k = 0; k < 3; ++k)
        {
            node.bmin[k] = std::min(node.bmin[k], items[i].bmin[k]);
            node.bmax[k] = std::max(node.bmax[k], items[i].bmax[k]);
        }
    const int ex = node.bmax[0] - node.bmin[0], ey = node.bmax[1] - node.bmin[1],
              ez = node.bmax[2] - node.bmin[2];
    const int axis = (ez > ex && ez > ey) ? 2 : (ey > ex ? 1 : 0);
    std::sort(items + first, items + end,
              [axis](const NavMeshBVNode& a, const NavMeshBVNode& b) { return a.bmin[axis] < b.bmin[axis]; });
    const int split = first + count / 2;
    SubdivideBVTree(items, first, split, counter, nodes);
    SubdivideBVTree(items, split, end, counter, nodes);
    nodes[start].i = -(counter - start);
}
} // namespace

bool CreateNavMeshTileData(const NavMeshTileCreateParams& p, std::vector<uint8_t>& outData)
{
    if (!ValidateParams(p))
        return false;
    const int nvp = p.maxVertsPerPoly;

    int detailVertCount = 0, detailTriCount = 0;
    if (p.detailMeshes)
    {
        for (int i = 0; i < p.polyCount; ++i)
        {
            const int nv = PolyVertCount(p.polys + (size_t)i * 2 * nvp, nvp);
            detailVertCount += (int)p.detailMeshes[i * 4 + 1] - nv;
        }
        detailTriCount = p.detailTriCount;
    }
    else
        for (int i = 0; i < p.polyCount; ++i)
            detailTriCount += PolyVertCount(p.polys + (size_t)i * 2 * nvp, nvp) - 2;

    NavMeshDataHeader header;
    WriteEmptyNavMeshTileHeader(header, p.tileX, p.tileY, p.agentTypeID);
    header.polyCount = p.polyCount;
    header.vertCount = p.vertCount;
    header.detailMeshCount = p.polyCount;
    header.detailVertCount = detailVertCount;
    header.detailTriCount = detailTriCount;
    header.bvNodeCount = p.buildBvTree ? p.polyCount * 2 : 0;
    std::memcpy(header.bmin, p.bmin, sizeof(header.bmin));
    std::memcpy(header.bmax, p.bmax, sizeof(header.bmax));
    header.bvQuantFactor = 1.0f / p.cs;
    NavMeshTileLayout layout;
    if (!ComputeNavMeshTileLayout(header, layout))
        return false;

    std::vector<uint8_t> data(layout.total, 0);
    uint8_t* base = data.data();
    std::memcpy(base, &header, sizeof(header));

    float* verts = reinterpret_cast<float*>(base + layout.verts);
    for (int i = 0; i < p.vertCount; ++i)
    {
        const uint16_t* v = p.verts + i * 3;
        verts[i * 3 + 0] = p.bmin[0] + v[0] * p.cs;
        verts[i * 3 + 1] = p.bmin[1] + v[1] * p.ch;
        verts[i * 3 + 2] = p.bmin[2] + v[2] * p.cs;
    }

    NavMeshPoly* polys = reinterpret_cast<NavMeshPoly*>(base + layout.polys);
    for (int i = 0; i < p.polyCount; ++i)
    {
        const uint16_t* src = p.polys + (size_t)i * 2 * nvp;
        NavMeshPoly& dst = polys[i];
        const int nv = PolyVertCount(src, nvp);
        dst.vertCount = (uint8_t)nv;
        dst.flags = p.polyFlags[i];
        dst.area = p.polyAreas[i];
        for (int j = 0; j < nv; ++j)
        {
            dst.verts[j] = src[j];
            const uint16_t nei = src[nvp + j];
            dst.neis[j] = (nei & 0x8000) ? PortalFromBorderDirection(nei) : (uint16_t)(nei + 1);
        }
    }

    NavMeshPolyDetail* meshes = reinterpret_cast<NavMeshPolyDetail*>(base + layout.detailMeshes);
    uint16_t* tris = reinterpret_cast<uint16_t*>(base + layout.detailTris);
    if (p.detailMeshes)
    {
        float* dverts = reinterpret_cast<float*>(base + layout.detailVerts);
        uint32_t vbase = 0;
        for (int i = 0; i < p.polyCount; ++i)
        {
            const uint32_t* m = p.detailMeshes + i * 4;
            const int nv = polys[i].vertCount;
            const uint32_t extra = m[1] - nv;
            meshes[i].vertBase = vbase;
            meshes[i].vertCount = (uint16_t)extra;
            meshes[i].triBase = m[2];
            meshes[i].triCount = (uint16_t)m[3];
            std::memcpy(dverts + (size_t)vbase * 3, p.detailVerts + ((size_t)m[0] + nv) * 3,
                        (size_t)extra * 12);
            vbase += extra;
        }
        std::memcpy(tris, p.detailTris, (size_t)p.detailTriCount * 8);
    }
    else
    {
        uint32_t tbase = 0;
        for (int i = 0; i < p.polyCount; ++i)
        {
            const int nv = polys[i].vertCount;
            meshes[i].triBase = tbase;
            meshes[i].triCount = (uint16_t)(nv - 2);
            for (int k = 0; k + 2 < nv; ++k, ++tbase)
            {
                uint16_t* t = tris + (size_t)tbase * 4;
                t[0] = 0;
                t[1] = (uint16_t)(k + 1);
                t[2] = (uint16_t)(k + 2);
                t[3] = (uint16_t)(4 | (k == 0 ? 1 : 0) | (k == nv - 3 ? 16 : 0));
            }
        }
    }

    if (p.buildBvTree)
    {
        std::vector<NavMeshBVNode> items((size_t)p.polyCount);
        const float* dverts = p.detailVerts;
        for (int i = 0; i < p.polyCount; ++i)
        {
            NavMeshBVNode& it = items[i];
            const uint16_t* src = p.polys + (size_t)i * 2 * nvp;
            const int nv = polys[i].vertCount;
            it.i = i;
            float ymin = HUGE_VALF, ymax = -HUGE_VALF;
            for (int k = 0; k < 3; ++k)
            {
                it.bmin[k] = 0xFFFF;
                it.bmax[k] = 0;
            }
            for (int j = 0; j < nv; ++j)
            {
                const uint16_t* v = p.verts + src[j] * 3;
                it.bmin[0] = std::min(it.bmin[0], v[0]);
                it.bmax[0] = std::max(it.bmax[0], v[0]);
                it.bmin[2] = std::min(it.bmin[2], v[2]);
                it.bmax[2] = std::max(it.bmax[2], v[2]);
                const float y = p.bmin[1] + v[1] * p.ch;
                ymin = std::min(ymin, y);
                ymax = std::max(ymax, y);
            }
            if (p.detailMeshes)
            {
                const uint32_t* m = p.detailMeshes + i * 4;
                for (uint32_t j = 0; j < m[1]; ++j)
                {
                    const float y = dverts[((size_t)m[0] + j) * 3 + 1];
                    ymin = std::min(ymin, y);
                    ymax = std::max(ymax, y);
                }
            }
            it.bmin[1] = ClampQuant(std::floor(ymin - p.bmin[1]) / p.cs);
            it.bmax[1] = ClampQuant(std::ceil(ymax - p.bmin[1]) / p.cs);
        }
        int counter = 0;
        SubdivideBVTree(items.data(), 0, p.polyCount, counter,
                        reinterpret_cast<NavMeshBVNode*>(base + layout.bvNodes));
    }

    outData.swap(data);
    return true;
}

} // namespace Nav
