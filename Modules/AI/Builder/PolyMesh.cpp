#include "Modules/AI/Builder/PolyMesh.h"

#include "Modules/AI/Builder/GridGeometry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace Nav
{

namespace
{
constexpr int kEarMask = 0x0FFFFFFF;
constexpr uint32_t kEarFlag = 0x80000000u;
constexpr int kVertexBuckets = 4096;

int NextIndex(int i, int n)
{
    return i + 1 < n ? i + 1 : 0;
}

int PrevIndex(int i, int n)
{
    return i - 1 >= 0 ? i - 1 : n - 1;
}

const int* EarVertex(const int* verts, const int* indices, int i)
{
    return &verts[(indices[i] & kEarMask) * 4];
}

bool Diagonalie(int i, int j, int n, const int* verts, const int* indices, bool properOnly)
{
    const int* d0 = EarVertex(verts, indices, i);
    const int* d1 = EarVertex(verts, indices, j);
    for (int k = 0; k < n; ++k)
    {
        const int k1 = NextIndex(k, n);
        if (k == i || k1 == i || k == j || k1 == j)
            continue;
        const int* p0 = EarVertex(verts, indices, k);
        const int* p1 = EarVertex(verts, indices, k1);
        if (rcEqualXZ(d0, p0) || rcEqualXZ(d1, p0) || rcEqualXZ(d0, p1) || rcEqualXZ(d1, p1))
            continue;
        if (properOnly ? rcIntersectProp(d0, d1, p0, p1) : rcIntersectSeg(d0, d1, p0, p1))
            return false;
    }
    return true;
}

bool InCone(int i, int j, int n, const int* verts, const int* indices)
{
    return rcInConeOf(EarVertex(verts, indices, PrevIndex(i, n)), EarVertex(verts, indices, i),
                      EarVertex(verts, indices, NextIndex(i, n)), EarVertex(verts, indices, j));
}

bool InConeLoose(int i, int j, int n, const int* verts, const int* indices)
{
    const int* pi = EarVertex(verts, indices, i);
    const int* pj = EarVertex(verts, indices, j);
    const int* pi1 = EarVertex(verts, indices, NextIndex(i, n));
    const int* pin1 = EarVertex(verts, indices, PrevIndex(i, n));
    if (rcLeftOn(pin1, pi, pi1))
        return rcLeftOn(pi, pj, pin1) && rcLeftOn(pj, pi, pi1);
    return !(rcLeftOn(pi, pj, pi1) && rcLeftOn(pj, pi, pin1));
}

bool Diagonal(int i, int j, int n, const int* verts, const int* indices)
{
    return InCone(i, j, n, verts, indices) && Diagonalie(i, j, n, verts, indices, false);
}

bool DiagonalLoose(int i, int j, int n, const int* verts, const int* indices)
{
    return InConeLoose(i, j, n, verts, indices) && Diagonalie(i, j, n, verts, indices, true);
}

void SetEar(int* indices, int i, bool ear)
{
    if (ear)
        indices[i] = static_cast<int>(static_cast<uint32_t>(indices[i]) | kEarFlag);
    else
        indices[i] &= kEarMask;
}

int64_t DistXZSq(const int* a, const int* b)
{
    const int64_t dx = b[0] - a[0];
    const int64_t dz = b[2] - a[2];
    return dx * dx + dz * dz;
}
} // namespace

int triangulate(int n, const int* verts, int* indices, int* tris)
{
    int ntris = 0;
    int* dst = tris;
    for (int i = 0; i < n; ++i)
    {
        const int i1 = NextIndex(i, n);
        const int i2 = NextIndex(i1, n);
        if (Diagonal(i, i2, n, verts, indices))
            SetEar(indices, i1, true);
    }
    while (n > 3)
    {
        int64_t minLen = -1;
        int mini = -1;
        for (int i = 0; i < n; ++i)
        {
            const int i1 = NextIndex(i, n);
            if (static_cast<uint32_t>(indices[i1]) & kEarFlag)
            {
                const int64_t len =
                    DistXZSq(EarVertex(verts, indices, i), EarVertex(verts, indices, NextIndex(i1, n)));
                if (minLen < 0 || len < minLen)
                {
                    minLen = len;
                    mini = i;
                }
            }
        }
        if (mini == -1)
        {
            // No strict ear: accept diagonals that touch the outline.
            for (int i = 0; i < n; ++i)
            {
                const int i1 = NextIndex(i, n);
                const int i2 = NextIndex(i1, n);
                if (DiagonalLoose(i, i2, n, verts, indices))
                {
                    const int64_t len =
                        DistXZSq(EarVertex(verts, indices, i), EarVertex(verts, indices, NextIndex(i2, n)));
                    if (minLen < 0 || len < minLen)
                    {
                        minLen = len;
                        mini = i;
                    }
                }
            }
            if (mini == -1)
                return -ntris;
        }
        int i = mini;
        int i1 = NextIndex(i, n);
        const int i2 = NextIndex(i1, n);
        *dst++ = indices[i] & kEarMask;
        *dst++ = indices[i1] & kEarMask;
        *dst++ = indices[i2] & kEarMask;
        ++ntris;
        --n;
        for (int k = i1; k < n; ++k)
            indices[k] = indices[k + 1];
        if (i1 >= n)
            i1 = 0;
        i = PrevIndex(i1, n);
        SetEar(indices, i, Diagonal(PrevIndex(i, n), i1, n, verts, indices));
        SetEar(indices, i1, Diagonal(i, NextIndex(i1, n), n, verts, indices));
    }
    *dst++ = indices[0] & kEarMask;
    *dst++ = indices[1] & kEarMask;
    *dst++ = indices[2] & kEarMask;
    ++ntris;
    return ntris;
}

namespace
{
int CountPolyVerts(const uint16_t* p, int nvp)
{
    for (int i = 0; i < nvp; ++i)
        if (p[i] == RC_MESH_NULL_IDX)
            return i;
    return nvp;
}

bool ULeft(const uint16_t* a, const uint16_t* b, const uint16_t* c)
{
    return (static_cast<int>(b[0]) - a[0]) * (static_cast<int>(c[2]) - a[2]) -
               (static_cast<int>(c[0]) - a[0]) * (static_cast<int>(b[2]) - a[2]) <
           0;
}

int PolyMergeValue(const uint16_t* pa, const uint16_t* pb, const uint16_t* verts, int& ea, int& eb, int nvp)
{
    const int na = CountPolyVerts(pa, nvp);
    const int nb = CountPolyVerts(pb, nvp);
    if (na + nb - 2 > nvp)
        return -1;
    ea = -1;
    eb = -1;
    for (int i = 0; i < na; ++i)
    {
        uint16_t va0 = pa[i];
        uint16_t va1 = pa[(i + 1) % na];
        if (va0 > va1)
            std::swap(va0, va1);
        for (int j = 0; j < nb; ++j)
        {
            uint16_t vb0 = pb[j];
            uint16_t vb1 = pb[(j + 1) % nb];
            if (vb0 > vb1)
                std::swap(vb0, vb1);
            if (va0 == vb0 && va1 == vb1)
            {
                ea = i;
                eb = j;
                break;
            }
        }
    }
    if (ea == -1 || eb == -1)
        return -1;
    if (!ULeft(&verts[pa[(ea + na - 1) % na] * 3], &verts[pa[ea] * 3], &verts[pb[(eb + 2) % nb] * 3]))
        return -1;
    if (!ULeft(&verts[pb[(eb + nb - 1) % nb] * 3], &verts[pb[eb] * 3], &verts[pa[(ea + 2) % na] * 3]))
        return -1;
    const int dx = static_cast<int>(verts[pa[ea] * 3 + 0]) - verts[pa[(ea + 1) % na] * 3 + 0];
    const int dz = static_cast<int>(verts[pa[ea] * 3 + 2]) - verts[pa[(ea + 1) % na] * 3 + 2];
    return dx * dx + dz * dz;
}

void MergePolys(uint16_t* pa, const uint16_t* pb, int ea, int eb, uint16_t* tmp, int nvp)
{
    const int na = CountPolyVerts(pa, nvp);
    const int nb = CountPolyVerts(pb, nvp);
    std::memset(tmp, 0xFF, sizeof(uint16_t) * static_cast<size_t>(nvp));
    int n = 0;
    for (int i = 0; i < na - 1; ++i)
        tmp[n++] = pa[(ea + 1 + i) % na];
    for (int i = 0; i < nb - 1; ++i)
        tmp[n++] = pb[(eb + 1 + i) % nb];
    std::memcpy(pa, tmp, sizeof(uint16_t) * static_cast<size_t>(nvp));
}

// Greedy merging of npolys polygons (nvp slots each, tmp is one more slot). regs/areas, when given, follow
// the polygon that moves into a removed one's place. Returns the polygon count left.
int MergePolygons(uint16_t* polys, int npolys, const uint16_t* verts, int nvp, uint16_t* tmp, uint16_t* regs,
                  uint8_t* areas)
{
    for (;;)
    {
        int bestMergeVal = 0;
        int bestPa = 0, bestPb = 0, bestEa = 0, bestEb = 0;
        for (int j = 0; j < npolys - 1; ++j)
        {
            for (int k = j + 1; k < npolys; ++k)
            {
                int ea, eb;
                const int v = PolyMergeValue(&polys[j * nvp], &polys[k * nvp], verts, ea, eb, nvp);
                if (v > bestMergeVal)
                {
                    bestMergeVal = v;
                    bestPa = j;
                    bestPb = k;
                    bestEa = ea;
                    bestEb = eb;
                }
            }
        }
        if (bestMergeVal <= 0)
            return npolys;
        uint16_t* pa = &polys[bestPa * nvp];
        uint16_t* pb = &polys[bestPb * nvp];
        MergePolys(pa, pb, bestEa, bestEb, tmp, nvp);
        const int last = npolys - 1;
        if (bestPb != last)
        {
            std::memcpy(pb, &polys[last * nvp], sizeof(uint16_t) * static_cast<size_t>(nvp));
            if (regs)
                regs[bestPb] = regs[last];
            if (areas)
                areas[bestPb] = areas[last];
        }
        --npolys;
    }
}

int AddVertex(uint16_t x, uint16_t y, uint16_t z, uint16_t* verts, int* firstVert, int* nextVert, int& nv)
{
    const int bucket = (static_cast<int>(x) * 835 + static_cast<int>(z) * 799) % kVertexBuckets;
    for (int i = firstVert[bucket]; i != -1; i = nextVert[i])
    {
        const uint16_t* v = &verts[i * 3];
        if (v[0] == x && std::abs(static_cast<int>(v[1]) - static_cast<int>(y)) <= 2 && v[2] == z)
            return i;
    }
    const int i = nv++;
    verts[i * 3 + 0] = x;
    verts[i * 3 + 1] = y;
    verts[i * 3 + 2] = z;
    nextVert[i] = firstVert[bucket];
    firstVert[bucket] = i;
    return i;
}

bool CanRemoveVertex(rcContext* ctx, const rcTilePolyMesh& mesh, uint16_t rem)
{
    const int nvp = mesh.nvp;
    int numTouchedVerts = 0;
    int numRemainingEdges = 0;
    for (int i = 0; i < mesh.npolys; ++i)
    {
        const uint16_t* p = &mesh.polys[i * nvp * 2];
        const int nv = CountPolyVerts(p, nvp);
        int numRemoved = 0;
        for (int j = 0; j < nv; ++j)
            if (p[j] == rem)
                ++numRemoved;
        if (numRemoved)
        {
            numTouchedVerts += numRemoved;
            numRemainingEdges += nv - (numRemoved + 1);
        }
    }
    if (numRemainingEdges <= 2)
        return false;

    const int maxEdges = numTouchedVerts * 2;
    int* edges = rcAllocArray<int>(static_cast<size_t>(maxEdges) * 3, RC_ALLOC_TEMP);
    if (!edges)
    {
        ctx->log(RC_LOG_WARNING, "canRemoveVertex: Out of memory 'edges' (%d).", maxEdges * 3);
        return false;
    }
    int nedges = 0;
    for (int i = 0; i < mesh.npolys; ++i)
    {
        const uint16_t* p = &mesh.polys[i * nvp * 2];
        const int nv = CountPolyVerts(p, nvp);
        for (int j = 0, k = nv - 1; j < nv; k = j++)
        {
            if (p[j] != rem && p[k] != rem)
                continue;
            int a = p[j];
            int b = p[k];
            if (b == rem)
                std::swap(a, b);
            bool exists = false;
            for (int m = 0; m < nedges; ++m)
            {
                if (edges[m * 3 + 1] == b)
                {
                    edges[m * 3 + 2]++;
                    exists = true;
                }
            }
            if (!exists && nedges < maxEdges)
            {
                edges[nedges * 3 + 0] = a;
                edges[nedges * 3 + 1] = b;
                edges[nedges * 3 + 2] = 1;
                ++nedges;
            }
        }
    }
    int numOpenEdges = 0;
    for (int i = 0; i < nedges; ++i)
        if (edges[i * 3 + 2] < 2)
            ++numOpenEdges;
    rcFreeBlock(edges);
    return numOpenEdges <= 2;
}

// Scratch blocks of one vertex removal, freed together.
struct RemovalScratch
{
    void* blocks[12] = {};
    int count = 0;
    template <typename T> T* Alloc(size_t n)
    {
        T* p = rcAllocArray<T>(n, RC_ALLOC_TEMP);
        if (p)
            blocks[count++] = p;
        return p;
    }
    ~RemovalScratch()
    {
        for (int i = 0; i < count; ++i)
            rcFreeBlock(blocks[i]);
    }
};

void PushFront(int v, int* arr, int& n)
{
    ++n;
    for (int i = n - 1; i > 0; --i)
        arr[i] = arr[i - 1];
    arr[0] = v;
}

bool RemoveVertex(rcContext* ctx, rcTilePolyMesh& mesh, uint16_t rem, int maxTris)
{
    const int nvp = mesh.nvp;
    int numRemovedVerts = 0;
    for (int i = 0; i < mesh.npolys; ++i)
    {
        const uint16_t* p = &mesh.polys[i * nvp * 2];
        const int nv = CountPolyVerts(p, nvp);
        for (int j = 0; j < nv; ++j)
            if (p[j] == rem)
                ++numRemovedVerts;
    }

    RemovalScratch scratch;
    const size_t cap = static_cast<size_t>(numRemovedVerts) * static_cast<size_t>(nvp);
    int* edges = scratch.Alloc<int>(cap * 4);
    if (!edges)
    {
        ctx->log(RC_LOG_WARNING, "removeVertex: Out of memory 'edges' (%d).", numRemovedVerts * nvp * 4);
        return false;
    }
    int* hole = scratch.Alloc<int>(cap);
    if (!hole)
    {
        ctx->log(RC_LOG_WARNING, "removeVertex: Out of memory 'hole' (%d).", numRemovedVerts * nvp);
        return false;
    }
    int* hreg = scratch.Alloc<int>(cap);
    if (!hreg)
    {
        ctx->log(RC_LOG_WARNING, "removeVertex: Out of memory 'hreg' (%d).", numRemovedVerts * nvp);
        return false;
    }
    int* harea = scratch.Alloc<int>(cap);
    if (!harea)
    {
        ctx->log(RC_LOG_WARNING, "removeVertex: Out of memory 'harea' (%d).", numRemovedVerts * nvp);
        return false;
    }

    int nedges = 0;
    for (int i = 0; i < mesh.npolys; ++i)
    {
        uint16_t* p = &mesh.polys[i * nvp * 2];
        const int nv = CountPolyVerts(p, nvp);
        bool hasRem = false;
        for (int j = 0; j < nv; ++j)
            if (p[j] == rem)
                hasRem = true;
        if (!hasRem)
            continue;
        for (int j = 0, k = nv - 1; j < nv; k = j++)
        {
            if (p[j] != rem && p[k] != rem)
            {
                int* e = &edges[nedges * 4];
                e[0] = p[k];
                e[1] = p[j];
                e[2] = mesh.regs[i];
                e[3] = mesh.areas[i];
                ++nedges;
            }
        }
        const int last = mesh.npolys - 1;
        uint16_t* p2 = &mesh.polys[last * nvp * 2];
        if (p != p2)
        {
            std::memcpy(p, p2, sizeof(uint16_t) * static_cast<size_t>(nvp));
            std::memset(p + nvp, 0xFF, sizeof(uint16_t) * static_cast<size_t>(nvp));
            mesh.regs[i] = mesh.regs[last];
            mesh.areas[i] = mesh.areas[last];
        }
        mesh.npolys--;
        --i;
    }

    for (int i = rem; i < mesh.nverts - 1; ++i)
        for (int k = 0; k < 3; ++k)
            mesh.verts[i * 3 + k] = mesh.verts[(i + 1) * 3 + k];
    mesh.nverts--;
    for (int i = 0; i < mesh.npolys; ++i)
    {
        uint16_t* p = &mesh.polys[i * nvp * 2];
        const int nv = CountPolyVerts(p, nvp);
        for (int j = 0; j < nv; ++j)
            if (p[j] > rem)
                p[j]--;
    }
    for (int i = 0; i < nedges; ++i)
    {
        if (edges[i * 4 + 0] > rem)
            edges[i * 4 + 0]--;
        if (edges[i * 4 + 1] > rem)
            edges[i * 4 + 1]--;
    }
    if (nedges == 0)
        return true;

    // Chain the collected edges into the boundary of the hole.
    int nhole = 0, nhreg = 0, nharea = 0;
    hole[nhole++] = edges[0];
    hreg[nhreg++] = edges[2];
    harea[nharea++] = edges[3];
    while (nedges)
    {
        bool match = false;
        for (int i = 0; i < nedges; ++i)
        {
            const int ea = edges[i * 4 + 0];
            const int eb = edges[i * 4 + 1];
            const int r = edges[i * 4 + 2];
            const int a = edges[i * 4 + 3];
            bool add = false;
            if (hole[0] == eb)
            {
                PushFront(ea, hole, nhole);
                PushFront(r, hreg, nhreg);
                PushFront(a, harea, nharea);
                add = true;
            }
            else if (hole[nhole - 1] == ea)
            {
                hole[nhole++] = eb;
                hreg[nhreg++] = r;
                harea[nharea++] = a;
                add = true;
            }
            if (add)
            {
                std::memcpy(&edges[i * 4], &edges[(nedges - 1) * 4], sizeof(int) * 4);
                --nedges;
                match = true;
                --i;
            }
        }
        if (!match)
            break;
    }

    int* tris = scratch.Alloc<int>(static_cast<size_t>(nhole) * 3);
    if (!tris)
    {
        ctx->log(RC_LOG_WARNING, "removeVertex: Out of memory 'tris' (%d).", nhole * 3);
        return false;
    }
    int* tverts = scratch.Alloc<int>(static_cast<size_t>(nhole) * 4);
    if (!tverts)
    {
        ctx->log(RC_LOG_WARNING, "removeVertex: Out of memory 'tverts' (%d).", nhole * 4);
        return false;
    }
    int* thole = scratch.Alloc<int>(static_cast<size_t>(nhole));
    if (!thole)
    {
        ctx->log(RC_LOG_WARNING, "removeVertex: Out of memory 'thole' (%d).", nhole);
        return false;
    }
    for (int i = 0; i < nhole; ++i)
    {
        const int pi = hole[i];
        tverts[i * 4 + 0] = mesh.verts[pi * 3 + 0];
        tverts[i * 4 + 1] = mesh.verts[pi * 3 + 1];
        tverts[i * 4 + 2] = mesh.verts[pi * 3 + 2];
        tverts[i * 4 + 3] = 0;
        thole[i] = i;
    }
    int ntris = triangulate(nhole, tverts, thole, tris);
    if (ntris < 0)
    {
        ntris = -ntris;
        ctx->log(RC_LOG_WARNING, "removeVertex: triangulate() returned bad results.");
    }

    uint16_t* polys = scratch.Alloc<uint16_t>(static_cast<size_t>(ntris + 1) * static_cast<size_t>(nvp));
    if (!polys)
    {
        ctx->log(RC_LOG_ERROR, "removeVertex: Out of memory 'polys' (%d).", (ntris + 1) * nvp);
        return false;
    }
    uint16_t* pregs = scratch.Alloc<uint16_t>(static_cast<size_t>(ntris) + 1);
    if (!pregs)
    {
        ctx->log(RC_LOG_ERROR, "removeVertex: Out of memory 'pregs' (%d).", ntris);
        return false;
    }
    uint8_t* pareas = scratch.Alloc<uint8_t>(static_cast<size_t>(ntris) + 1);
    if (!pareas)
    {
        ctx->log(RC_LOG_ERROR, "removeVertex: Out of memory 'pareas' (%d).", ntris);
        return false;
    }
    uint16_t* tmpPoly = &polys[ntris * nvp];
    std::memset(polys, 0xFF, sizeof(uint16_t) * static_cast<size_t>(ntris) * static_cast<size_t>(nvp));
    int npolys = 0;
    for (int j = 0; j < ntris; ++j)
    {
        const int* t = &tris[j * 3];
        if (t[0] != t[1] && t[0] != t[2] && t[1] != t[2])
        {
            polys[npolys * nvp + 0] = static_cast<uint16_t>(hole[t[0]]);
            polys[npolys * nvp + 1] = static_cast<uint16_t>(hole[t[1]]);
            polys[npolys * nvp + 2] = static_cast<uint16_t>(hole[t[2]]);
            pregs[npolys] = static_cast<uint16_t>(hreg[t[0]]);
            pareas[npolys] = static_cast<uint8_t>(harea[t[0]]);
            ++npolys;
        }
    }
    if (!npolys)
        return true;
    if (nvp > 3)
        npolys = MergePolygons(polys, npolys, mesh.verts, nvp, tmpPoly, pregs, pareas);

    for (int i = 0; i < npolys && mesh.npolys < maxTris; ++i)
    {
        uint16_t* p = &mesh.polys[mesh.npolys * nvp * 2];
        std::memset(p, 0xFF, sizeof(uint16_t) * static_cast<size_t>(nvp) * 2);
        std::memcpy(p, &polys[i * nvp], sizeof(uint16_t) * static_cast<size_t>(nvp));
        mesh.regs[mesh.npolys] = pregs[i];
        mesh.areas[mesh.npolys] = pareas[i];
        mesh.npolys++;
    }
    return true;
}

struct rcMeshEdge
{
    uint16_t vert[2];
    uint16_t polyEdge[2];
    uint16_t poly[2];
};

bool BuildMeshAdjacency(uint16_t* polys, int npolys, int nverts, int nvp)
{
    const int maxEdgeCount = npolys * nvp;
    uint16_t* firstEdge = rcAllocArray<uint16_t>(
        static_cast<size_t>(nverts) + static_cast<size_t>(maxEdgeCount), RC_ALLOC_TEMP);
    if (!firstEdge)
        return false;
    uint16_t* nextEdge = firstEdge + nverts;
    rcMeshEdge* edges = rcAllocArray<rcMeshEdge>(static_cast<size_t>(maxEdgeCount), RC_ALLOC_TEMP);
    if (!edges)
    {
        rcFreeBlock(firstEdge);
        return false;
    }
    int edgeCount = 0;
    for (int i = 0; i < nverts; ++i)
        firstEdge[i] = RC_MESH_NULL_IDX;

    for (int i = 0; i < npolys; ++i)
    {
        const uint16_t* t = &polys[i * nvp * 2];
        for (int j = 0; j < nvp; ++j)
        {
            if (t[j] == RC_MESH_NULL_IDX)
                break;
            const uint16_t v0 = t[j];
            const uint16_t v1 = (j + 1 >= nvp || t[j + 1] == RC_MESH_NULL_IDX) ? t[0] : t[j + 1];
            if (v0 < v1)
            {
                rcMeshEdge& edge = edges[edgeCount];
                edge.vert[0] = v0;
                edge.vert[1] = v1;
                edge.poly[0] = static_cast<uint16_t>(i);
                edge.polyEdge[0] = static_cast<uint16_t>(j);
                edge.poly[1] = static_cast<uint16_t>(i);
                edge.polyEdge[1] = 0;
                nextEdge[edgeCount] = firstEdge[v0];
                firstEdge[v0] = static_cast<uint16_t>(edgeCount);
                ++edgeCount;
            }
        }
    }
    for (int i = 0; i < npolys; ++i)
    {
        const uint16_t* t = &polys[i * nvp * 2];
        for (int j = 0; j < nvp; ++j)
        {
            if (t[j] == RC_MESH_NULL_IDX)
                break;
            const uint16_t v0 = t[j];
            const uint16_t v1 = (j + 1 >= nvp || t[j + 1] == RC_MESH_NULL_IDX) ? t[0] : t[j + 1];
            if (v0 > v1)
            {
                for (uint16_t e = firstEdge[v1]; e != RC_MESH_NULL_IDX; e = nextEdge[e])
                {
                    rcMeshEdge& edge = edges[e];
                    if (edge.vert[1] == v0 && edge.poly[0] == edge.poly[1])
                    {
                        edge.poly[1] = static_cast<uint16_t>(i);
                        edge.polyEdge[1] = static_cast<uint16_t>(j);
                        break;
                    }
                }
            }
        }
    }
    for (int i = 0; i < edgeCount; ++i)
    {
        const rcMeshEdge& e = edges[i];
        if (e.poly[0] != e.poly[1])
        {
            polys[e.poly[0] * nvp * 2 + nvp + e.polyEdge[0]] = e.poly[1];
            polys[e.poly[1] * nvp * 2 + nvp + e.polyEdge[1]] = e.poly[0];
        }
    }
    rcFreeBlock(edges);
    rcFreeBlock(firstEdge);
    return true;
}
} // namespace

rcTilePolyMesh* rcNewTilePolyMesh()
{
    rcTilePolyMesh* mesh = rcAllocArray<rcTilePolyMesh>(1, RC_ALLOC_PERM);
    if (mesh)
        std::memset(mesh, 0, sizeof(*mesh));
    return mesh;
}

void rcDeleteTilePolyMesh(rcTilePolyMesh* mesh)
{
    if (!mesh)
        return;
    rcFreeBlock(mesh->verts);
    rcFreeBlock(mesh->polys);
    rcFreeBlock(mesh->regs);
    rcFreeBlock(mesh->flags);
    rcFreeBlock(mesh->areas);
    rcFreeBlock(mesh);
}

bool rcBuildPolyMesh(rcContext* ctx, const rcRegionContours& cset, int nvp, rcTilePolyMesh& mesh)
{
    ctx->startTimer(RC_TIMER_BUILD_POLYMESH);
    std::memcpy(mesh.bmin, cset.bmin, sizeof(mesh.bmin));
    std::memcpy(mesh.bmax, cset.bmax, sizeof(mesh.bmax));
    mesh.cs = cset.cs;
    mesh.ch = cset.ch;
    mesh.borderSize = cset.borderSize;

    int64_t maxVertices = 0;
    int64_t maxTris = 0;
    int maxVertsPerCont = 0;
    for (int i = 0; i < cset.nconts; ++i)
    {
        if (cset.conts[i].nverts < 3)
            continue;
        maxVertices += cset.conts[i].nverts;
        maxTris += cset.conts[i].nverts - 2;
        maxVertsPerCont = std::max(maxVertsPerCont, cset.conts[i].nverts);
    }
    if (maxVertices >= 0xFFFE)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMesh: Too many vertices %d.",
                 static_cast<int>(std::min<int64_t>(maxVertices, INT32_MAX)));
        return false;
    }
    if (nvp < 3)
        return false;

    RemovalScratch scratch;
    uint8_t* vflags = scratch.Alloc<uint8_t>(static_cast<size_t>(maxVertices) + 1);
    if (!vflags)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMesh: Out of memory 'vflags' (%d).",
                 static_cast<int>(maxVertices));
        return false;
    }
    std::memset(vflags, 0, static_cast<size_t>(maxVertices) + 1);

    const size_t polyWords = static_cast<size_t>(maxTris) * static_cast<size_t>(nvp) * 2;
    mesh.verts = rcAllocArray<uint16_t>(static_cast<size_t>(maxVertices) * 3, RC_ALLOC_PERM);
    if (!mesh.verts)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMesh: Out of memory 'mesh.verts' (%d).",
                 static_cast<int>(maxVertices));
        return false;
    }
    mesh.polys = rcAllocArray<uint16_t>(polyWords, RC_ALLOC_PERM);
    if (!mesh.polys)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMesh: Out of memory 'mesh.polys' (%d).",
                 static_cast<int>(polyWords));
        return false;
    }
    mesh.regs = rcAllocArray<uint16_t>(static_cast<size_t>(maxTris), RC_ALLOC_PERM);
    if (!mesh.regs)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMesh: Out of memory 'mesh.regs' (%d).", static_cast<int>(maxTris));
        return false;
    }
    mesh.areas = rcAllocArray<uint8_t>(static_cast<size_t>(maxTris), RC_ALLOC_PERM);
    if (!mesh.areas)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMesh: Out of memory 'mesh.areas' (%d).",
                 static_cast<int>(maxTris));
        return false;
    }
    mesh.nverts = 0;
    mesh.npolys = 0;
    mesh.nvp = nvp;
    mesh.maxpolys = static_cast<int>(maxTris);
    std::memset(mesh.verts, 0, sizeof(uint16_t) * static_cast<size_t>(maxVertices) * 3);
    std::memset(mesh.polys, 0xFF, sizeof(uint16_t) * polyWords);
    std::memset(mesh.regs, 0, sizeof(uint16_t) * static_cast<size_t>(maxTris));
    std::memset(mesh.areas, 0, static_cast<size_t>(maxTris));

    int* nextVert = scratch.Alloc<int>(static_cast<size_t>(maxVertices) + 1);
    if (!nextVert)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMesh: Out of memory 'nextVert' (%d).",
                 static_cast<int>(maxVertices));
        return false;
    }
    std::memset(nextVert, 0, sizeof(int) * (static_cast<size_t>(maxVertices) + 1));
    int* firstVert = scratch.Alloc<int>(kVertexBuckets);
    if (!firstVert)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMesh: Out of memory 'firstVert' (%d).", kVertexBuckets);
        return false;
    }
    for (int i = 0; i < kVertexBuckets; ++i)
        firstVert[i] = -1;
    int* indices = scratch.Alloc<int>(static_cast<size_t>(maxVertsPerCont) + 1);
    if (!indices)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMesh: Out of memory 'indices' (%d).", maxVertsPerCont);
        return false;
    }
    int* tris = scratch.Alloc<int>(static_cast<size_t>(maxVertsPerCont) * 3 + 1);
    if (!tris)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMesh: Out of memory 'tris' (%d).", maxVertsPerCont * 3);
        return false;
    }
    uint16_t* polys =
        scratch.Alloc<uint16_t>(static_cast<size_t>(maxVertsPerCont + 1) * static_cast<size_t>(nvp));
    if (!polys)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMesh: Out of memory 'polys' (%d).", maxVertsPerCont * nvp);
        return false;
    }
    uint16_t* tmpPoly = &polys[maxVertsPerCont * nvp];

    for (int i = 0; i < cset.nconts; ++i)
    {
        const rcRegionContour& cont = cset.conts[i];
        if (cont.nverts < 3)
            continue;
        for (int j = 0; j < cont.nverts; ++j)
            indices[j] = j;
        int ntris = triangulate(cont.nverts, cont.verts, indices, tris);
        if (ntris <= 0)
        {
            ctx->log(RC_LOG_WARNING, "rcBuildPolyMesh: Bad triangulation Contour %d.", i);
            ntris = -ntris;
        }
        for (int j = 0; j < cont.nverts; ++j)
        {
            const int* v = &cont.verts[j * 4];
            indices[j] = AddVertex(static_cast<uint16_t>(v[0]), static_cast<uint16_t>(v[1]),
                                   static_cast<uint16_t>(v[2]), mesh.verts, firstVert, nextVert, mesh.nverts);
            if (v[3] & RC_BORDER_VERTEX)
                vflags[indices[j]] = 1;
        }

        int npolys = 0;
        std::memset(polys, 0xFF,
                    sizeof(uint16_t) * static_cast<size_t>(maxVertsPerCont) * static_cast<size_t>(nvp));
        for (int j = 0; j < ntris; ++j)
        {
            const int* t = &tris[j * 3];
            if (t[0] != t[1] && t[0] != t[2] && t[1] != t[2])
            {
                polys[npolys * nvp + 0] = static_cast<uint16_t>(indices[t[0]]);
                polys[npolys * nvp + 1] = static_cast<uint16_t>(indices[t[1]]);
                polys[npolys * nvp + 2] = static_cast<uint16_t>(indices[t[2]]);
                ++npolys;
            }
        }
        if (!npolys)
            continue;
        if (nvp > 3)
            npolys = MergePolygons(polys, npolys, mesh.verts, nvp, tmpPoly, nullptr, nullptr);
        for (int j = 0; j < npolys; ++j)
        {
            uint16_t* p = &mesh.polys[mesh.npolys * nvp * 2];
            std::memcpy(p, &polys[j * nvp], sizeof(uint16_t) * static_cast<size_t>(nvp));
            mesh.regs[mesh.npolys] = cont.reg;
            mesh.areas[mesh.npolys] = cont.area;
            mesh.npolys++;
        }
    }

    for (int i = 0; i < mesh.nverts; ++i)
    {
        if (!vflags[i])
            continue;
        if (!CanRemoveVertex(ctx, mesh, static_cast<uint16_t>(i)))
            continue;
        if (!RemoveVertex(ctx, mesh, static_cast<uint16_t>(i), static_cast<int>(maxTris)))
        {
            ctx->log(RC_LOG_ERROR, "rcBuildPolyMesh: Failed to remove edge vertex %d.", i);
            return false;
        }
        for (int j = i; j < mesh.nverts; ++j)
            vflags[j] = vflags[j + 1];
        --i;
    }

    if (mesh.npolys > RC_MAX_MESH_POLYS)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMesh: Too many polygons %d (max: %d).", mesh.npolys,
                 RC_MAX_MESH_POLYS);
        return false;
    }
    if (!BuildMeshAdjacency(mesh.polys, mesh.npolys, mesh.nverts, nvp))
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMesh: Adjacency failed.");
        return false;
    }

    if (mesh.borderSize > 0)
    {
        const int w = cset.width;
        const int h = cset.height;
        for (int i = 0; i < mesh.npolys; ++i)
        {
            uint16_t* p = &mesh.polys[i * 2 * nvp];
            for (int j = 0; j < nvp; ++j)
            {
                if (p[j] == RC_MESH_NULL_IDX)
                    break;
                if (p[nvp + j] != RC_MESH_NULL_IDX)
                    continue;
                int nj = j + 1;
                if (nj >= nvp || p[nj] == RC_MESH_NULL_IDX)
                    nj = 0;
                const uint16_t* va = &mesh.verts[p[j] * 3];
                const uint16_t* vb = &mesh.verts[p[nj] * 3];
                if (va[0] == 0 && vb[0] == 0)
                    p[nvp + j] = RC_MESH_BORDER_EDGE | 0;
                else if (va[2] == h && vb[2] == h)
                    p[nvp + j] = RC_MESH_BORDER_EDGE | 1;
                else if (va[0] == w && vb[0] == w)
                    p[nvp + j] = RC_MESH_BORDER_EDGE | 2;
                else if (va[2] == 0 && vb[2] == 0)
                    p[nvp + j] = RC_MESH_BORDER_EDGE | 3;
            }
        }
    }

    mesh.flags = rcAllocArray<uint32_t>(static_cast<size_t>(mesh.npolys) + 1, RC_ALLOC_PERM);
    if (!mesh.flags)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMesh: Out of memory 'mesh.flags' (%d).", mesh.npolys);
        return false;
    }
    std::memset(mesh.flags, 0, sizeof(uint32_t) * (static_cast<size_t>(mesh.npolys) + 1));
    ctx->stopTimer(RC_TIMER_BUILD_POLYMESH);
    return true;
}

} // namespace Nav
