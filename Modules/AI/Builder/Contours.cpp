#include "Modules/AI/Builder/Contours.h"

#include "Modules/AI/Builder/GridGeometry.h"

#include <algorithm>
#include <cstring>

namespace Nav
{

namespace
{
int CornerHeight(int x, int z, int i, int dir, const rcCompactField& chf, bool& isBorderVertex)
{
    const rcCompactFieldSpan& s = chf.spans[i];
    int height = s.y;
    const int dirp = (dir + 1) & 3;
    uint32_t regs[4] = {0, 0, 0, 0};
    regs[0] = static_cast<uint32_t>(s.reg) | (static_cast<uint32_t>(chf.areas[i]) << 16);
    if (rcGetCon(s, dir) != RC_NOT_CONNECTED)
    {
        const int ax = x + rcGetDirOffsetX(dir);
        const int az = z + rcGetDirOffsetZ(dir);
        const int ai = rcLinkedSpan(chf, x, z, s, dir);
        const rcCompactFieldSpan& as = chf.spans[ai];
        height = std::max<int>(height, as.y);
        regs[1] = static_cast<uint32_t>(as.reg) | (static_cast<uint32_t>(chf.areas[ai]) << 16);
        if (rcGetCon(as, dirp) != RC_NOT_CONNECTED)
        {
            const int ai2 = rcLinkedSpan(chf, ax, az, as, dirp);
            height = std::max<int>(height, chf.spans[ai2].y);
            regs[2] =
                static_cast<uint32_t>(chf.spans[ai2].reg) | (static_cast<uint32_t>(chf.areas[ai2]) << 16);
        }
    }
    if (rcGetCon(s, dirp) != RC_NOT_CONNECTED)
    {
        const int ax = x + rcGetDirOffsetX(dirp);
        const int az = z + rcGetDirOffsetZ(dirp);
        const int ai = rcLinkedSpan(chf, x, z, s, dirp);
        const rcCompactFieldSpan& as = chf.spans[ai];
        height = std::max<int>(height, as.y);
        regs[3] = static_cast<uint32_t>(as.reg) | (static_cast<uint32_t>(chf.areas[ai]) << 16);
        if (rcGetCon(as, dir) != RC_NOT_CONNECTED)
        {
            const int ai2 = rcLinkedSpan(chf, ax, az, as, dir);
            height = std::max<int>(height, chf.spans[ai2].y);
            regs[2] =
                static_cast<uint32_t>(chf.spans[ai2].reg) | (static_cast<uint32_t>(chf.areas[ai2]) << 16);
        }
    }

    bool noZeros = true;
    for (int j = 0; j < 4; ++j)
        if ((regs[j] & 0xFFFF) == 0)
            noZeros = false;
    if (noZeros)
    {
        for (int j = 0; j < 4; ++j)
        {
            const uint32_t ka = regs[j];
            const uint32_t kb = regs[(j + 1) & 3];
            const uint32_t kc = regs[(j + 2) & 3];
            const uint32_t kd = regs[(j + 3) & 3];
            const bool twoSameExts = (ka & kb & RC_BORDER_REG) != 0 && ka == kb;
            const bool twoInts = ((kc | kd) & RC_BORDER_REG) == 0;
            const bool intsSameArea = (kc >> 16) == (kd >> 16);
            if (twoSameExts && twoInts && intsSameArea)
            {
                isBorderVertex = true;
                break;
            }
        }
    }
    return height;
}

bool PushVertex(rcIntBuffer& list, int x, int y, int z, int w)
{
    return list.push(x) && list.push(y) && list.push(z) && list.push(w);
}

// Inserts (x, y, z, w) as vertex position pos of a four-int list.
bool InsertVertex(rcIntBuffer& list, int pos, int x, int y, int z, int w)
{
    const int n = list.size() / 4;
    if (!list.resize(list.size() + 4))
        return false;
    for (int j = n; j > pos; --j)
        for (int k = 0; k < 4; ++k)
            list[j * 4 + k] = list[(j - 1) * 4 + k];
    list[pos * 4 + 0] = x;
    list[pos * 4 + 1] = y;
    list[pos * 4 + 2] = z;
    list[pos * 4 + 3] = w;
    return true;
}

bool TraceContour(int x, int z, int i, const rcCompactField& chf, uint8_t* flags, rcIntBuffer& points)
{
    int dir = 0;
    while ((flags[i] & (1 << dir)) == 0)
        ++dir;
    const int startDir = dir;
    const int starti = i;
    const uint8_t area = chf.areas[i];
    int iter = 0;
    while (++iter < 40000)
    {
        const rcCompactFieldSpan& s = chf.spans[i];
        if (flags[i] & (1 << dir))
        {
            bool isBorderVertex = false;
            bool isAreaBorder = false;
            int px = x;
            const int py = CornerHeight(x, z, i, dir, chf, isBorderVertex);
            int pz = z;
            switch (dir)
            {
            case 0:
                pz++;
                break;
            case 1:
                px++;
                pz++;
                break;
            case 2:
                px++;
                break;
            default:
                break;
            }
            int r = 0;
            if (rcGetCon(s, dir) != RC_NOT_CONNECTED)
            {
                const int ai = rcLinkedSpan(chf, x, z, s, dir);
                r = chf.spans[ai].reg;
                if (area != chf.areas[ai])
                    isAreaBorder = true;
            }
            if (isBorderVertex)
                r |= RC_BORDER_VERTEX;
            if (isAreaBorder)
                r |= RC_AREA_BORDER;
            if (!PushVertex(points, px, py, pz, r))
                return false;
            flags[i] = static_cast<uint8_t>(flags[i] & ~(1 << dir));
            dir = (dir + 1) & 3;
        }
        else
        {
            if (rcGetCon(s, dir) == RC_NOT_CONNECTED)
                return true;
            const int ni = rcLinkedSpan(chf, x, z, s, dir);
            x += rcGetDirOffsetX(dir);
            z += rcGetDirOffsetZ(dir);
            i = ni;
            dir = (dir + 3) & 3;
        }
        if (starti == i && startDir == dir)
            break;
    }
    return true;
}

float DistancePtSeg(int x, int z, int px, int pz, int qx, int qz)
{
    const float pqx = static_cast<float>(qx - px);
    const float pqz = static_cast<float>(qz - pz);
    float dx = static_cast<float>(x - px);
    float dz = static_cast<float>(z - pz);
    const float d = pqx * pqx + pqz * pqz;
    float t = pqx * dx + pqz * dz;
    if (d > 0)
        t /= d;
    t = std::clamp(t, 0.0f, 1.0f);
    dx = static_cast<float>(px) + t * pqx - static_cast<float>(x);
    dz = static_cast<float>(pz) + t * pqz - static_cast<float>(z);
    return dx * dx + dz * dz;
}

bool SimplifyContour(const rcIntBuffer& points, rcIntBuffer& simplified, float maxError, int maxEdgeLen,
                     int buildFlags)
{
    const int pn = points.size() / 4;
    bool hasConnections = false;
    for (int i = 0; i < pn && !hasConnections; ++i)
        hasConnections = (points[i * 4 + 3] & RC_CONTOUR_REG_MASK) != 0;

    if (hasConnections)
    {
        for (int i = 0; i < pn; ++i)
        {
            const int ii = (i + 1) % pn;
            const bool differentRegs =
                (points[i * 4 + 3] & RC_CONTOUR_REG_MASK) != (points[ii * 4 + 3] & RC_CONTOUR_REG_MASK);
            const bool areaBorders =
                (points[i * 4 + 3] & RC_AREA_BORDER) != (points[ii * 4 + 3] & RC_AREA_BORDER);
            if ((differentRegs || areaBorders) &&
                !PushVertex(simplified, points[i * 4], points[i * 4 + 1], points[i * 4 + 2], i))
                return false;
        }
    }
    if (simplified.size() == 0)
    {
        int ll = 0;
        int ur = 0;
        for (int i = 1; i < pn; ++i)
        {
            const int x = points[i * 4];
            const int z = points[i * 4 + 2];
            if (x < points[ll * 4] || (x == points[ll * 4] && z < points[ll * 4 + 2]))
                ll = i;
            if (x > points[ur * 4] || (x == points[ur * 4] && z > points[ur * 4 + 2]))
                ur = i;
        }
        if (!PushVertex(simplified, points[ll * 4], points[ll * 4 + 1], points[ll * 4 + 2], ll) ||
            !PushVertex(simplified, points[ur * 4], points[ur * 4 + 1], points[ur * 4 + 2], ur))
            return false;
    }

    // Refine wall and area-border outlines until every raw vertex lies within maxError.
    const float maxErrorSq = maxError * maxError;
    for (int i = 0; i < simplified.size() / 4;)
    {
        const int ii = (i + 1) % (simplified.size() / 4);
        int ax = simplified[i * 4], az = simplified[i * 4 + 2], ai = simplified[i * 4 + 3];
        int bx = simplified[ii * 4], bz = simplified[ii * 4 + 2], bi = simplified[ii * 4 + 3];
        float maxd = 0;
        int maxi = -1;
        int ci, cinc, endi;
        if (bx > ax || (bx == ax && bz > az))
        {
            cinc = 1;
            ci = (ai + cinc) % pn;
            endi = bi;
        }
        else
        {
            cinc = pn - 1;
            ci = (bi + cinc) % pn;
            endi = ai;
            std::swap(ax, bx);
            std::swap(az, bz);
        }
        if ((points[ci * 4 + 3] & RC_CONTOUR_REG_MASK) == 0 || (points[ci * 4 + 3] & RC_AREA_BORDER))
        {
            while (ci != endi)
            {
                const float d = DistancePtSeg(points[ci * 4], points[ci * 4 + 2], ax, az, bx, bz);
                if (d > maxd)
                {
                    maxd = d;
                    maxi = ci;
                }
                ci = (ci + cinc) % pn;
            }
        }
        if (maxi != -1 && maxd > maxErrorSq)
        {
            if (!InsertVertex(simplified, i + 1, points[maxi * 4], points[maxi * 4 + 1], points[maxi * 4 + 2],
                              maxi))
                return false;
        }
        else
        {
            ++i;
        }
    }

    // Split long edges.
    if (maxEdgeLen > 0 && (buildFlags & (RC_CONTOUR_TESS_WALL_EDGES | RC_CONTOUR_TESS_AREA_EDGES)) != 0)
    {
        for (int i = 0; i < simplified.size() / 4;)
        {
            const int ii = (i + 1) % (simplified.size() / 4);
            const int ax = simplified[i * 4], az = simplified[i * 4 + 2], ai = simplified[i * 4 + 3];
            const int bx = simplified[ii * 4], bz = simplified[ii * 4 + 2], bi = simplified[ii * 4 + 3];
            int maxi = -1;
            const int ci = (ai + 1) % pn;
            bool tess = false;
            if ((buildFlags & RC_CONTOUR_TESS_WALL_EDGES) && (points[ci * 4 + 3] & RC_CONTOUR_REG_MASK) == 0)
                tess = true;
            if ((buildFlags & RC_CONTOUR_TESS_AREA_EDGES) && (points[ci * 4 + 3] & RC_AREA_BORDER))
                tess = true;
            if (tess)
            {
                const int dx = bx - ax;
                const int dz = bz - az;
                if (static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dz) * dz >
                    static_cast<int64_t>(maxEdgeLen) * maxEdgeLen)
                {
                    const int k = bi < ai ? (bi + pn - ai) : (bi - ai);
                    if (k > 1)
                    {
                        if (bx > ax || (bx == ax && bz > az))
                            maxi = (ai + k / 2) % pn;
                        else
                            maxi = (ai + (k + 1) / 2) % pn;
                    }
                }
            }
            if (maxi != -1)
            {
                if (!InsertVertex(simplified, i + 1, points[maxi * 4], points[maxi * 4 + 1],
                                  points[maxi * 4 + 2], maxi))
                    return false;
            }
            else
            {
                ++i;
            }
        }
    }

    for (int i = 0; i < simplified.size() / 4; ++i)
    {
        const int ai = (simplified[i * 4 + 3] + 1) % pn;
        const int bi = simplified[i * 4 + 3];
        simplified[i * 4 + 3] = (points[ai * 4 + 3] & (RC_CONTOUR_REG_MASK | RC_AREA_BORDER)) |
                                (points[bi * 4 + 3] & RC_BORDER_VERTEX);
    }
    return true;
}

void RemoveDegenerateSegments(rcIntBuffer& simplified)
{
    int npts = simplified.size() / 4;
    for (int i = 0; i < npts; ++i)
    {
        const int ni = (i + 1 < npts) ? i + 1 : 0;
        if (rcEqualXZ(&simplified[i * 4], &simplified[ni * 4]))
        {
            for (int j = i; j < npts - 1; ++j)
                for (int k = 0; k < 4; ++k)
                    simplified[j * 4 + k] = simplified[(j + 1) * 4 + k];
            simplified.resize(simplified.size() - 4);
            --npts;
        }
    }
}

int* CopyVertices(const rcIntBuffer& list, int borderSize)
{
    int* verts = rcAllocArray<int>(static_cast<size_t>(list.size()), RC_ALLOC_PERM);
    if (!verts)
        return nullptr;
    std::memcpy(verts, list.data(), sizeof(int) * static_cast<size_t>(list.size()));
    if (borderSize > 0)
    {
        for (int j = 0; j < list.size() / 4; ++j)
        {
            verts[j * 4 + 0] -= borderSize;
            verts[j * 4 + 2] -= borderSize;
        }
    }
    return verts;
}

struct rcContourHole
{
    rcRegionContour* contour;
    int minx;
    int minz;
    int leftmost;
};

struct rcContourRegion
{
    rcRegionContour* outline;
    rcContourHole* holes;
    int nholes;
};

struct rcPotentialDiagonal
{
    int vert;
    int dist;
};

int PolygonArea2(const int* verts, int nverts)
{
    int64_t area = 0;
    for (int i = 0, j = nverts - 1; i < nverts; j = i++)
    {
        const int* vi = &verts[i * 4];
        const int* vj = &verts[j * 4];
        area += static_cast<int64_t>(vi[0]) * vj[2] - static_cast<int64_t>(vj[0]) * vi[2];
    }
    return static_cast<int>((area + 1) / 2);
}

bool IntersectSegContour(const int* d0, const int* d1, int skip, int n, const int* verts)
{
    for (int k = 0; k < n; ++k)
    {
        const int k1 = (k + 1 < n) ? k + 1 : 0;
        if (skip == k || skip == k1)
            continue;
        const int* p0 = &verts[k * 4];
        const int* p1 = &verts[k1 * 4];
        if (rcEqualXZ(d0, p0) || rcEqualXZ(d1, p0) || rcEqualXZ(d0, p1) || rcEqualXZ(d1, p1))
            continue;
        if (rcIntersectSeg(d0, d1, p0, p1))
            return true;
    }
    return false;
}

bool MergeContours(rcRegionContour& ca, rcRegionContour& cb, int ia, int ib)
{
    const int maxVerts = ca.nverts + cb.nverts + 2;
    int* verts = rcAllocArray<int>(static_cast<size_t>(maxVerts) * 4, RC_ALLOC_PERM);
    if (!verts)
        return false;
    int nv = 0;
    for (int i = 0; i <= ca.nverts; ++i, ++nv)
        std::memcpy(&verts[nv * 4], &ca.verts[((ia + i) % ca.nverts) * 4], sizeof(int) * 4);
    for (int i = 0; i <= cb.nverts; ++i, ++nv)
        std::memcpy(&verts[nv * 4], &cb.verts[((ib + i) % cb.nverts) * 4], sizeof(int) * 4);
    rcFreeBlock(ca.verts);
    ca.verts = verts;
    ca.nverts = nv;
    rcFreeBlock(cb.verts);
    cb.verts = nullptr;
    cb.nverts = 0;
    return true;
}

void MergeRegionHoles(rcContext* ctx, rcContourRegion& region)
{
    for (int i = 0; i < region.nholes; ++i)
    {
        rcContourHole& hole = region.holes[i];
        const rcRegionContour& c = *hole.contour;
        hole.minx = c.nverts > 0 ? c.verts[0] : 0;
        hole.minz = c.nverts > 0 ? c.verts[2] : 0;
        hole.leftmost = 0;
        for (int j = 1; j < c.nverts; ++j)
        {
            const int x = c.verts[j * 4];
            const int z = c.verts[j * 4 + 2];
            if (x < hole.minx || (x == hole.minx && z < hole.minz))
            {
                hole.minx = x;
                hole.minz = z;
                hole.leftmost = j;
            }
        }
    }
    std::sort(region.holes, region.holes + region.nholes,
              [](const rcContourHole& a, const rcContourHole& b)
              { return a.minx != b.minx ? a.minx < b.minx : a.minz < b.minz; });

    int maxVerts = region.outline->nverts;
    for (int i = 0; i < region.nholes; ++i)
        maxVerts += region.holes[i].contour->nverts;
    rcPotentialDiagonal* diags =
        rcAllocArray<rcPotentialDiagonal>(static_cast<size_t>(maxVerts), RC_ALLOC_TEMP);
    if (!diags)
    {
        ctx->log(RC_LOG_WARNING, "mergeRegionHoles: Failed to allocated diags %d.", maxVerts);
        return;
    }

    rcRegionContour* outline = region.outline;
    for (int i = 0; i < region.nholes; ++i)
    {
        rcRegionContour* hole = region.holes[i].contour;
        int index = -1;
        int bestVertex = region.holes[i].leftmost;
        for (int iter = 0; iter < hole->nverts; ++iter)
        {
            int ndiags = 0;
            const int* corner = &hole->verts[bestVertex * 4];
            for (int j = 0; j < outline->nverts; ++j)
            {
                const int n = outline->nverts;
                const int* pj = &outline->verts[j * 4];
                const int* pnext = &outline->verts[((j + 1) % n) * 4];
                const int* pprev = &outline->verts[((j + n - 1) % n) * 4];
                if (rcInConeOf(pprev, pj, pnext, corner))
                {
                    const int dx = pj[0] - corner[0];
                    const int dz = pj[2] - corner[2];
                    diags[ndiags].vert = j;
                    diags[ndiags].dist = dx * dx + dz * dz;
                    ++ndiags;
                }
            }
            std::sort(diags, diags + ndiags,
                      [](const rcPotentialDiagonal& a, const rcPotentialDiagonal& b)
                      { return a.dist < b.dist; });

            index = -1;
            for (int j = 0; j < ndiags; ++j)
            {
                const int* pt = &outline->verts[diags[j].vert * 4];
                bool intersect =
                    IntersectSegContour(pt, corner, diags[j].vert, outline->nverts, outline->verts);
                for (int k = i; k < region.nholes && !intersect; ++k)
                    intersect = IntersectSegContour(pt, corner, -1, region.holes[k].contour->nverts,
                                                    region.holes[k].contour->verts);
                if (!intersect)
                {
                    index = diags[j].vert;
                    break;
                }
            }
            if (index != -1)
                break;
            bestVertex = (bestVertex + 1) % hole->nverts;
        }

        if (index == -1)
        {
            ctx->log(RC_LOG_WARNING, "mergeHoles: Failed to find merge points for %p and %p.",
                     static_cast<void*>(outline), static_cast<void*>(hole));
            continue;
        }
        if (!MergeContours(*outline, *hole, index, bestVertex))
        {
            ctx->log(RC_LOG_WARNING, "mergeHoles: Failed to merge contours %p and %p.",
                     static_cast<void*>(outline), static_cast<void*>(hole));
            continue;
        }
    }
    rcFreeBlock(diags);
}

// Joins the holes of every region to its outline. False when scratch memory cannot be allocated.
bool MergeHoles(rcContext* ctx, const rcCompactField& chf, rcRegionContours& cset)
{
    int8_t* winding = rcAllocArray<int8_t>(static_cast<size_t>(cset.nconts), RC_ALLOC_TEMP);
    if (!winding)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildContours: Out of memory 'hole' (%d).", cset.nconts);
        return false;
    }
    int nholes = 0;
    for (int i = 0; i < cset.nconts; ++i)
    {
        winding[i] = PolygonArea2(cset.conts[i].verts, cset.conts[i].nverts) < 0 ? -1 : 1;
        if (winding[i] < 0)
            ++nholes;
    }
    if (nholes == 0)
    {
        rcFreeBlock(winding);
        return true;
    }

    const int nregions = chf.maxRegions + 1;
    rcContourRegion* regions = rcAllocArray<rcContourRegion>(static_cast<size_t>(nregions), RC_ALLOC_TEMP);
    if (!regions)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildContours: Out of memory 'regions' (%d).", nregions);
        rcFreeBlock(winding);
        return false;
    }
    std::memset(regions, 0, sizeof(rcContourRegion) * static_cast<size_t>(nregions));
    rcContourHole* holes = rcAllocArray<rcContourHole>(static_cast<size_t>(cset.nconts), RC_ALLOC_TEMP);
    if (!holes)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildContours: Out of memory 'holes' (%d).", cset.nconts);
        rcFreeBlock(regions);
        rcFreeBlock(winding);
        return false;
    }
    std::memset(holes, 0, sizeof(rcContourHole) * static_cast<size_t>(cset.nconts));

    for (int i = 0; i < cset.nconts; ++i)
    {
        rcRegionContour& cont = cset.conts[i];
        if (cont.reg >= nregions)
            continue;
        if (winding[i] > 0)
        {
            if (regions[cont.reg].outline)
                ctx->log(RC_LOG_ERROR, "rcBuildContours: Multiple outlines for region %d.", cont.reg);
            regions[cont.reg].outline = &cont;
        }
        else
        {
            regions[cont.reg].nholes++;
        }
    }
    int index = 0;
    for (int i = 0; i < nregions; ++i)
    {
        if (regions[i].nholes > 0)
        {
            regions[i].holes = &holes[index];
            index += regions[i].nholes;
            regions[i].nholes = 0;
        }
    }
    for (int i = 0; i < cset.nconts; ++i)
    {
        rcRegionContour& cont = cset.conts[i];
        if (winding[i] < 0 && cont.reg < nregions)
        {
            rcContourRegion& reg = regions[cont.reg];
            reg.holes[reg.nholes++].contour = &cont;
        }
    }
    for (int i = 0; i < nregions; ++i)
    {
        rcContourRegion& reg = regions[i];
        if (!reg.nholes)
            continue;
        if (reg.outline)
            MergeRegionHoles(ctx, reg);
        else
            ctx->log(RC_LOG_ERROR,
                     "rcBuildContours: Bad outline for region %d, contour simplification is likely too "
                     "aggressive.",
                     i);
    }
    rcFreeBlock(holes);
    rcFreeBlock(regions);
    rcFreeBlock(winding);
    return true;
}
} // namespace

rcRegionContours* rcNewRegionContours()
{
    rcRegionContours* cset = rcAllocArray<rcRegionContours>(1, RC_ALLOC_PERM);
    if (cset)
        std::memset(cset, 0, sizeof(*cset));
    return cset;
}

void rcDeleteRegionContours(rcRegionContours* cset)
{
    if (!cset)
        return;
    for (int i = 0; i < cset->nconts; ++i)
    {
        rcFreeBlock(cset->conts[i].verts);
        rcFreeBlock(cset->conts[i].rverts);
    }
    rcFreeBlock(cset->conts);
    rcFreeBlock(cset);
}

bool rcBuildContours(rcContext* ctx, const rcCompactField& chf, float maxError, int maxEdgeLen,
                     rcRegionContours& cset, int buildFlags)
{
    const int w = chf.width;
    const int h = chf.height;
    const int borderSize = chf.borderSize;
    ctx->startTimer(RC_TIMER_BUILD_CONTOURS);

    std::memcpy(cset.bmin, chf.bmin, sizeof(cset.bmin));
    std::memcpy(cset.bmax, chf.bmax, sizeof(cset.bmax));
    if (borderSize > 0)
    {
        const float pad = static_cast<float>(borderSize) * chf.cs;
        cset.bmin[0] += pad;
        cset.bmin[2] += pad;
        cset.bmax[0] -= pad;
        cset.bmax[2] -= pad;
    }
    cset.cs = chf.cs;
    cset.ch = chf.ch;
    cset.width = w - borderSize * 2;
    cset.height = h - borderSize * 2;
    cset.borderSize = borderSize;

    int maxContours = std::max<int>(chf.maxRegions, 8);
    cset.conts = rcAllocArray<rcRegionContour>(static_cast<size_t>(maxContours), RC_ALLOC_PERM);
    if (!cset.conts)
        return false;
    cset.nconts = 0;

    uint8_t* flags = rcAllocArray<uint8_t>(static_cast<size_t>(chf.spanCount), RC_ALLOC_TEMP);
    if (!flags)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildContours: Out of memory 'flags' (%d).", chf.spanCount);
        return false;
    }

    ctx->startTimer(RC_TIMER_BUILD_CONTOURS_TRACE);
    for (int z = 0; z < h; ++z)
    {
        for (int x = 0; x < w; ++x)
        {
            const rcCompactFieldCell& c = chf.cells[x + z * w];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i)
            {
                const rcCompactFieldSpan& s = chf.spans[i];
                uint8_t res = 0;
                if (rcIsOrdinaryRegion(s.reg))
                {
                    for (int dir = 0; dir < 4; ++dir)
                    {
                        int r = 0;
                        if (rcGetCon(s, dir) != RC_NOT_CONNECTED)
                            r = chf.spans[rcLinkedSpan(chf, x, z, s, dir)].reg;
                        if (r != s.reg)
                            res = static_cast<uint8_t>(res | (1 << dir));
                    }
                }
                flags[i] = res;
            }
        }
    }
    ctx->stopTimer(RC_TIMER_BUILD_CONTOURS_TRACE);

    rcIntBuffer points(256);
    rcIntBuffer simplified(64);
    bool ok = points.valid() && simplified.valid();
    if (!ok)
        ctx->log(RC_LOG_ERROR, "rcBuildContours: Out of memory 'verts' (%d).", 256);
    for (int z = 0; z < h && ok; ++z)
    {
        for (int x = 0; x < w && ok; ++x)
        {
            const rcCompactFieldCell& c = chf.cells[x + z * w];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni && ok;
                 ++i)
            {
                if (flags[i] == 0 || flags[i] == 0xF)
                {
                    flags[i] = 0;
                    continue;
                }
                const uint16_t reg = chf.spans[i].reg;
                if (!rcIsOrdinaryRegion(reg))
                    continue;
                const uint8_t area = chf.areas[i];
                points.clear();
                simplified.clear();

                ctx->startTimer(RC_TIMER_BUILD_CONTOURS_TRACE);
                if (!TraceContour(x, z, i, chf, flags, points))
                {
                    ctx->log(RC_LOG_ERROR, "rcBuildContours: Out of memory 'verts' (%d).",
                             points.size() / 4 + 1);
                    ok = false;
                    break;
                }
                ctx->stopTimer(RC_TIMER_BUILD_CONTOURS_TRACE);
                ctx->startTimer(RC_TIMER_BUILD_CONTOURS_SIMPLIFY);
                if (!SimplifyContour(points, simplified, maxError, maxEdgeLen, buildFlags))
                {
                    ctx->log(RC_LOG_ERROR, "rcBuildContours: Out of memory 'verts' (%d).",
                             simplified.size() / 4 + 1);
                    ok = false;
                    break;
                }
                RemoveDegenerateSegments(simplified);
                ctx->stopTimer(RC_TIMER_BUILD_CONTOURS_SIMPLIFY);

                if (simplified.size() / 4 < 3)
                    continue;
                if (cset.nconts >= maxContours)
                {
                    const int oldMax = maxContours;
                    const int newMax = maxContours * 2;
                    rcRegionContour* grown =
                        rcAllocArray<rcRegionContour>(static_cast<size_t>(newMax), RC_ALLOC_PERM);
                    if (!grown)
                    {
                        ctx->log(RC_LOG_ERROR, "rcBuildContours: Out of memory 'conts' (%d).", newMax);
                        ok = false;
                        break;
                    }
                    std::memcpy(grown, cset.conts,
                                sizeof(rcRegionContour) * static_cast<size_t>(cset.nconts));
                    rcFreeBlock(cset.conts);
                    cset.conts = grown;
                    maxContours = newMax;
                    ctx->log(RC_LOG_WARNING, "rcBuildContours: Expanding max contours from %d to %d.", oldMax,
                             newMax);
                }
                rcRegionContour& cont = cset.conts[cset.nconts];
                std::memset(&cont, 0, sizeof(cont));
                cont.verts = CopyVertices(simplified, borderSize);
                if (!cont.verts)
                {
                    ctx->log(RC_LOG_ERROR, "rcBuildContours: Out of memory 'verts' (%d).",
                             simplified.size() / 4);
                    ok = false;
                    break;
                }
                cont.nverts = simplified.size() / 4;
                cset.nconts++;
                cont.rverts = CopyVertices(points, borderSize);
                if (!cont.rverts)
                {
                    ctx->log(RC_LOG_ERROR, "rcBuildContours: Out of memory 'rverts' (%d).",
                             points.size() / 4);
                    ok = false;
                    break;
                }
                cont.nrverts = points.size() / 4;
                cont.reg = reg;
                cont.area = area;
            }
        }
    }
    rcFreeBlock(flags);
    if (!ok)
        return false;

    if (!MergeHoles(ctx, chf, cset))
        return false;
    ctx->stopTimer(RC_TIMER_BUILD_CONTOURS);
    return true;
}

} // namespace Nav
