#include "Modules/AI/NavMesh/NavMeshTileData.h"

#include <cmath>
#include <cstring>

namespace Nav
{
namespace
{
inline uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }
inline uint16_t Swap16(uint16_t v) { return __builtin_bswap16(v); }

void SwapWords32(void* p, size_t count)
{
    uint32_t* w = static_cast<uint32_t*>(p);
    for (size_t i = 0; i < count; ++i)
        w[i] = Swap32(w[i]);
}
void SwapWords16(void* p, size_t count)
{
    uint16_t* w = static_cast<uint16_t*>(p);
    for (size_t i = 0; i < count; ++i)
        w[i] = Swap16(w[i]);
}

// Adds count records of recordSize to offset; false on a negative count or an overflow.
bool AddSection(size_t& offset, int32_t count, size_t recordSize)
{
    if (count < 0)
        return false;
    size_t bytes = (size_t)count * recordSize; // count < 2^31 and recordSize <= 32: no overflow in 64 bits
    if (offset > SIZE_MAX - bytes)
        return false;
    offset += bytes;
    return true;
}

bool ValidatePolygons(const NavMeshDataHeader& h, const NavMeshPoly* polys)
{
    for (int32_t i = 0; i < h.polyCount; ++i)
    {
        const NavMeshPoly& p = polys[i];
        if (p.vertCount < 3 || p.vertCount > kNavMeshMaxPolyVerts || p.area > 31)
            return false;
        for (int k = 0; k < p.vertCount; ++k)
        {
            if (p.verts[k] >= h.vertCount)
                return false;
            uint16_t n = p.neis[k];
            if (n & kNavMeshExtLink)
            {
                if ((n & 0x7FF8) != 0) // a portal names one of the eight sides in its low byte
                    return false;
            }
            else if (n > h.polyCount)
                return false;
        }
    }
    return true;
}

bool ValidateDetail(const NavMeshDataHeader& h, const NavMeshPoly* polys, const NavMeshPolyDetail* meshes,
                    const uint16_t* tris)
{
    for (int32_t i = 0; i < h.polyCount; ++i)
    {
        const NavMeshPolyDetail& d = meshes[i];
        if ((uint64_t)d.vertBase + d.vertCount > (uint64_t)h.detailVertCount)
            return false;
        if ((uint64_t)d.triBase + d.triCount > (uint64_t)h.detailTriCount)
            return false;
        const uint32_t nv = polys[i].vertCount;
        for (uint32_t t = 0; t < d.triCount; ++t)
        {
            const uint16_t* tri = tris + 4 * ((size_t)d.triBase + t);
            for (int k = 0; k < 3; ++k)
                if (tri[k] >= nv + d.vertCount)
                    return false;
        }
    }
    return true;
}

bool AllFinite(const float* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

bool ValidateTree(const NavMeshDataHeader& h, const NavMeshBVNode* nodes)
{
    // Readers walk nodes 0 .. bvNodeCount - 2; an escape may land at most on that end.
    const int32_t end = h.bvNodeCount - 1;
    for (int32_t i = 0; i < end; ++i)
    {
        int32_t v = nodes[i].i;
        if (v >= 0)
        {
            if (v >= h.polyCount)
                return false;
        }
        else if (v == INT32_MIN || -v > end - i)
            return false;
    }
    return true;
}
} // namespace

bool ComputeNavMeshTileLayout(const NavMeshDataHeader& h, NavMeshTileLayout& layout)
{
    size_t offset = sizeof(NavMeshDataHeader);
    layout.verts = offset;
    if (!AddSection(offset, h.vertCount, 12))
        return false;
    layout.polys = offset;
    if (!AddSection(offset, h.polyCount, sizeof(NavMeshPoly)))
        return false;
    layout.detailMeshes = offset;
    if (!AddSection(offset, h.detailMeshCount, sizeof(NavMeshPolyDetail)))
        return false;
    layout.detailVerts = offset;
    if (!AddSection(offset, h.detailVertCount, 12))
        return false;
    layout.detailTris = offset;
    if (!AddSection(offset, h.detailTriCount, 8))
        return false;
    layout.bvNodes = offset;
    if (!AddSection(offset, h.bvNodeCount, sizeof(NavMeshBVNode)))
        return false;
    layout.total = offset;
    return true;
}

NavMeshStatus ValidateNavMeshTileData(const void* data, size_t size)
{
    if (data == nullptr || size < sizeof(NavMeshDataHeader) || ((uintptr_t)data & 3) != 0)
        return kNavMeshFailure;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const NavMeshDataHeader& h = *reinterpret_cast<const NavMeshDataHeader*>(bytes);
    if (h.magic != kNavMeshMagic)
        return kNavMeshFailure | kNavMeshWrongMagic;
    if (h.version != kNavMeshVersion)
        return kNavMeshFailure | kNavMeshWrongVersion;
    NavMeshTileLayout layout;
    if (!ComputeNavMeshTileLayout(h, layout) || layout.total != size)
        return kNavMeshFailure;
    // Polygon indices are 16 bits in a reference and internal neighbours are positive 16-bit numbers;
    // every polygon needs its detail sub-mesh.
    if (h.polyCount > kNavMeshMaxTilePolys || h.vertCount > 0xFFFF || h.detailMeshCount < h.polyCount)
        return kNavMeshFailure;
    // Positions feed every query: a non-finite one is refused like a bad index.
    if (!AllFinite(h.bmin, 3) || !AllFinite(h.bmax, 3) || !std::isfinite(h.bvQuantFactor) ||
        !AllFinite(reinterpret_cast<const float*>(bytes + layout.verts), (size_t)h.vertCount * 3) ||
        !AllFinite(reinterpret_cast<const float*>(bytes + layout.detailVerts), (size_t)h.detailVertCount * 3))
        return kNavMeshFailure;
    const NavMeshPoly* polys = reinterpret_cast<const NavMeshPoly*>(bytes + layout.polys);
    if (!ValidatePolygons(h, polys))
        return kNavMeshFailure;
    if (!ValidateDetail(h, polys, reinterpret_cast<const NavMeshPolyDetail*>(bytes + layout.detailMeshes),
                        reinterpret_cast<const uint16_t*>(bytes + layout.detailTris)))
        return kNavMeshFailure;
    if (!ValidateTree(h, reinterpret_cast<const NavMeshBVNode*>(bytes + layout.bvNodes)))
        return kNavMeshFailure;
    return kNavMeshSuccess;
}

bool NavMeshHeaderSwapEndian(void* data, size_t size)
{
    if (data == nullptr || size < sizeof(NavMeshDataHeader))
        return false;
    NavMeshDataHeader h;
    std::memcpy(&h, data, sizeof(h));
    const bool native = h.magic == kNavMeshMagic && h.version == kNavMeshVersion;
    const bool swapped = h.magic == kNavMeshSwappedMagic && h.version == kNavMeshSwappedVersion;
    if (!native && !swapped)
        return false;
    SwapWords32(&h, sizeof(h) / 4);
    std::memcpy(data, &h, sizeof(h));
    return true;
}

bool NavMeshDataSwapEndian(void* data, size_t size)
{
    if (data == nullptr || size < sizeof(NavMeshDataHeader) || ((uintptr_t)data & 3) != 0)
        return false;
    uint8_t* bytes = static_cast<uint8_t*>(data);
    const NavMeshDataHeader& h = *reinterpret_cast<const NavMeshDataHeader*>(bytes);
    if (h.magic != kNavMeshMagic || h.version != kNavMeshVersion)
        return false;
    NavMeshTileLayout layout;
    if (!ComputeNavMeshTileLayout(h, layout) || layout.total != size)
        return false;

    SwapWords32(bytes + layout.verts, (size_t)h.vertCount * 3);
    NavMeshPoly* polys = reinterpret_cast<NavMeshPoly*>(bytes + layout.polys);
    for (int32_t i = 0; i < h.polyCount; ++i)
    {
        SwapWords16(polys[i].verts, 2 * kNavMeshMaxPolyVerts);
        polys[i].flags = Swap32(polys[i].flags);
    }
    NavMeshPolyDetail* meshes = reinterpret_cast<NavMeshPolyDetail*>(bytes + layout.detailMeshes);
    for (int32_t i = 0; i < h.detailMeshCount; ++i)
    {
        SwapWords32(&meshes[i].vertBase, 2);
        SwapWords16(&meshes[i].vertCount, 2);
    }
    SwapWords32(bytes + layout.detailVerts, (size_t)h.detailVertCount * 3);
    SwapWords16(bytes + layout.detailTris, (size_t)h.detailTriCount * 4);
    NavMeshBVNode* nodes = reinterpret_cast<NavMeshBVNode*>(bytes + layout.bvNodes);
    for (int32_t i = 0; i < h.bvNodeCount; ++i)
    {
        SwapWords16(nodes[i].bmin, 6);
        nodes[i].i = (int32_t)Swap32((uint32_t)nodes[i].i);
    }
    return true;
}

void WriteEmptyNavMeshTileHeader(NavMeshDataHeader& header, int32_t x, int32_t y, int32_t agentTypeID)
{
    std::memset(&header, 0, sizeof(header));
    header.magic = kNavMeshMagic;
    header.version = kNavMeshVersion;
    header.x = x;
    header.y = y;
    header.agentTypeID = agentTypeID;
}

} // namespace Nav
