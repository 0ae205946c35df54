#include "Modules/AI/Builder/DetailMesh.h"

#include "Modules/AI/Builder/DetailTriangulation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace Nav
{

namespace
{
constexpr uint16_t kUnsetHeight = 0xFFFF;

struct rcDetailHeightPatch
{
    uint16_t* data;
    int xmin;
    int ymin;
    int width;
    int height;
};

float DistPtTri(const float* p, const float* a, const float* b, const float* c)
{
    const float v0[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const float v1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v2[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const float dot00 = v0[0] * v0[0] + v0[2] * v0[2];
    const float dot01 = v0[0] * v1[0] + v0[2] * v1[2];
    const float dot02 = v0[0] * v2[0] + v0[2] * v2[2];
    const float dot11 = v1[0] * v1[0] + v1[2] * v1[2];
    const float dot12 = v1[0] * v2[0] + v1[2] * v2[2];
    const float invDenom = 1.0f / (dot00 * dot11 - dot01 * dot01);
    const float u = (dot11 * dot02 - dot01 * dot12) * invDenom;
    const float v = (dot00 * dot12 - dot01 * dot02) * invDenom;
    const float eps = 1e-4f;
    if (u >= -eps && v >= -eps && (u + v) <= 1 + eps)
    {
        const float y = a[1] + v0[1] * u + v1[1] * v;
        return std::fabs(y - p[1]);
    }
    return FLT_MAX;
}

float DistancePtSeg3D(const float* pt, const float* p, const float* q)
{
    const float pq[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    float d[3] = {pt[0] - p[0], pt[1] - p[1], pt[2] - p[2]};
    const float len = pq[0] * pq[0] + pq[1] * pq[1] + pq[2] * pq[2];
    float t = pq[0] * d[0] + pq[1] * d[1] + pq[2] * d[2];
    if (len > 0)
        t /= len;
    t = std::clamp(t, 0.0f, 1.0f);
    for (int k = 0; k < 3; ++k)
        d[k] = p[k] + t * pq[k] - pt[k];
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

float DistancePtSeg2D(const float* pt, const float* p, const float* q)
{
    const float pqx = q[0] - p[0];
    const float pqz = q[2] - p[2];
    float dx = pt[0] - p[0];
    float dz = pt[2] - p[2];
    const float d = pqx * pqx + pqz * pqz;
    float t = pqx * dx + pqz * dz;
    if (d > 0)
        t /= d;
    t = std::clamp(t, 0.0f, 1.0f);
    dx = p[0] + t * pqx - pt[0];
    dz = p[2] + t * pqz - pt[2];
    return dx * dx + dz * dz;
}

float DistToTriMesh(const float* p, const float* verts, const int* tris, int ntris)
{
    float dmin = FLT_MAX;
    for (int i = 0; i < ntris; ++i)
    {
        const int* t = &tris[i * 4];
        const float d = DistPtTri(p, &verts[t[0] * 3], &verts[t[1] * 3], &verts[t[2] * 3]);
        dmin = std::min(dmin, d);
    }
    return dmin == FLT_MAX ? -1 : dmin;
}

float DistToPoly(int nvert, const float* verts, const float* p)
{
    float dmin = FLT_MAX;
    bool inside = false;
    for (int i = 0, j = nvert - 1; i < nvert; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        if (((vi[2] > p[2]) != (vj[2] > p[2])) &&
            (p[0] < (vj[0] - vi[0]) * (p[2] - vi[2]) / (vj[2] - vi[2]) + vi[0]))
            inside = !inside;
        dmin = std::min(dmin, DistancePtSeg2D(p, vj, vi));
    }
    return inside ? -dmin : dmin;
}

int HeightAt(float fx, float fy, float fz, float ics, float ch, const rcDetailHeightPatch& hp)
{
    int ix = static_cast<int>(std::floor(fx * ics + 0.01f));
    int iz = static_cast<int>(std::floor(fz * ics + 0.01f));
    ix = std::clamp(ix - hp.xmin, 0, hp.width - 1);
    iz = std::clamp(iz - hp.ymin, 0, hp.height - 1);
    int h = hp.data[ix + iz * hp.width];
    if (h != kUnsetHeight)
        return h;
    static constexpr int kOffsets[8 * 2] = {-1, 0, -1, -1, 0, -1, 1, -1, 1, 0, 1, 1, 0, 1, -1, 1};
    float dmin = FLT_MAX;
    bool found = false;
    for (int i = 0; i < 8; ++i)
    {
        const int nx = ix + kOffsets[i * 2];
        const int nz = iz + kOffsets[i * 2 + 1];
        if (nx < 0 || nz < 0 || nx >= hp.width || nz >= hp.height)
            continue;
        const int nh = hp.data[nx + nz * hp.width];
        if (nh == kUnsetHeight)
            continue;
        const float d = std::fabs(static_cast<float>(nh) * ch - fy);
        if (d < dmin)
        {
            h = nh;
            dmin = d;
            found = true;
        }
    }
    return found ? h : static_cast<int>(fy / ch);
}

float PolyMinExtent(const float* verts, int nverts)
{
    float minDist = FLT_MAX;
    for (int i = 0; i < nverts; ++i)
    {
        const int ni = (i + 1) % nverts;
        float maxEdgeDist = 0;
        for (int j = 0; j < nverts; ++j)
        {
            if (j == i || j == ni)
                continue;
            maxEdgeDist =
                std::max(maxEdgeDist, DistancePtSeg2D(&verts[j * 3], &verts[i * 3], &verts[ni * 3]));
        }
        minDist = std::min(minDist, maxEdgeDist);
    }
    return std::sqrt(minDist);
}

float JitterX(int i)
{
    return (static_cast<float>((static_cast<uint32_t>(i) * 45891u) & 0xFFFFu) / 65535.0f * 2.0f) - 1.0f;
}

float JitterZ(int i)
{
    return (static_cast<float>((static_cast<uint32_t>(i) * 14401u) & 0xFFFFu) / 65535.0f * 2.0f) - 1.0f;
}

struct DetailScratch
{
    rcIntBuffer edges{64};
    rcIntBuffer tris{512};
    rcIntBuffer queue{512};
    rcIntBuffer samples{512};
    bool valid() const { return edges.valid() && tris.valid() && queue.valid() && samples.valid(); }
};

// Detail points and triangles of one polygon (in: nin local vertices). False only when memory ran out.
bool BuildPolyDetail(rcContext* ctx, const float* in, int nin, float sampleDist, float sampleMaxError,
                     const rcCompactField& chf, const rcDetailHeightPatch& hp, float* verts, int& nverts,
                     DetailScratch& scratch)
{
    float edge[(RC_DETAIL_MAX_VERTS_PER_EDGE + 1) * 3];
    int hull[RC_DETAIL_MAX_VERTS];
    int nhull = 0;
    nverts = nin;
    std::memcpy(verts, in, sizeof(float) * 3 * static_cast<size_t>(nin));
    scratch.edges.clear();
    scratch.tris.clear();
    const float cs = chf.cs;
    const float ics = 1.0f / cs;
    const float minExtent = PolyMinExtent(verts, nverts);

    if (sampleDist > 0)
    {
        for (int i = 0, j = nin - 1; i < nin; j = i++)
        {
            const float* vj = &in[j * 3];
            const float* vi = &in[i * 3];
            bool swapped = false;
            if (std::fabs(vj[0] - vi[0]) < 1e-6f)
            {
                if (vj[2] > vi[2])
                {
                    std::swap(vj, vi);
                    swapped = true;
                }
            }
            else if (vj[0] > vi[0])
            {
                std::swap(vj, vi);
                swapped = true;
            }
            const float dx = vi[0] - vj[0];
            const float dy = vi[1] - vj[1];
            const float dz = vi[2] - vj[2];
            const float d = std::sqrt(dx * dx + dz * dz);
            int nn = 1 + static_cast<int>(std::floor(d / sampleDist));
            if (nn >= RC_DETAIL_MAX_VERTS_PER_EDGE)
                nn = RC_DETAIL_MAX_VERTS_PER_EDGE - 1;
            if (nverts + nn >= RC_DETAIL_MAX_VERTS)
                nn = std::max(1, RC_DETAIL_MAX_VERTS - 1 - nverts);
            for (int k = 0; k <= nn; ++k)
            {
                const float u = static_cast<float>(k) / static_cast<float>(nn);
                float* pos = &edge[k * 3];
                pos[0] = vj[0] + dx * u;
                pos[1] = vj[1] + dy * u;
                pos[2] = vj[2] + dz * u;
                pos[1] = static_cast<float>(HeightAt(pos[0], pos[1], pos[2], ics, chf.ch, hp)) * chf.ch;
            }
            int idx[RC_DETAIL_MAX_VERTS_PER_EDGE] = {0, nn};
            int nidx = 2;
            for (int k = 0; k < nidx - 1;)
            {
                const int a = idx[k];
                const int b = idx[k + 1];
                float maxd = 0;
                int maxi = -1;
                for (int m = a + 1; m < b; ++m)
                {
                    const float dev = DistancePtSeg3D(&edge[m * 3], &edge[a * 3], &edge[b * 3]);
                    if (dev > maxd)
                    {
                        maxd = dev;
                        maxi = m;
                    }
                }
                if (maxi != -1 && maxd > sampleMaxError * sampleMaxError)
                {
                    for (int m = nidx; m > k; --m)
                        idx[m] = idx[m - 1];
                    idx[k + 1] = maxi;
                    ++nidx;
                }
                else
                {
                    ++k;
                }
            }
            hull[nhull++] = j;
            if (swapped)
            {
                for (int k = nidx - 2; k > 0; --k)
                {
                    std::memcpy(&verts[nverts * 3], &edge[idx[k] * 3], sizeof(float) * 3);
                    hull[nhull++] = nverts++;
                }
            }
            else
            {
                for (int k = 1; k < nidx - 1; ++k)
                {
                    std::memcpy(&verts[nverts * 3], &edge[idx[k] * 3], sizeof(float) * 3);
                    hull[nhull++] = nverts++;
                }
            }
        }
    }

    auto outOfMemory = [ctx]()
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMeshDetail: Out of memory 'tris'.");
        return false;
    };
    if (!rcTriangulateDetailHull(verts, nhull, hull, scratch.tris))
        return outOfMemory();
    if (minExtent < sampleDist * 2)
        return true;
    if (scratch.tris.size() == 0)
    {
        ctx->log(RC_LOG_WARNING, "buildPolyDetail: Could not triangulate polygon (%d verts).", nverts);
        return true;
    }

    if (sampleDist > 0)
    {
        float bmin[3], bmax[3];
        std::memcpy(bmin, in, sizeof(bmin));
        std::memcpy(bmax, in, sizeof(bmax));
        for (int i = 1; i < nin; ++i)
        {
            for (int k = 0; k < 3; ++k)
            {
                bmin[k] = std::min(bmin[k], in[i * 3 + k]);
                bmax[k] = std::max(bmax[k], in[i * 3 + k]);
            }
        }
        const int x0 = static_cast<int>(std::floor(bmin[0] / sampleDist));
        const int x1 = static_cast<int>(std::ceil(bmax[0] / sampleDist));
        const int z0 = static_cast<int>(std::floor(bmin[2] / sampleDist));
        const int z1 = static_cast<int>(std::ceil(bmax[2] / sampleDist));
        rcIntBuffer& samples = scratch.samples;
        samples.clear();
        for (int z = z0; z < z1; ++z)
        {
            for (int x = x0; x < x1; ++x)
            {
                const float pt[3] = {static_cast<float>(x) * sampleDist, (bmax[1] + bmin[1]) * 0.5f,
                                     static_cast<float>(z) * sampleDist};
                if (DistToPoly(nin, in, pt) > -sampleDist / 2)
                    continue;
                if (!samples.push(x) || !samples.push(HeightAt(pt[0], pt[1], pt[2], ics, chf.ch, hp)) ||
                    !samples.push(z) || !samples.push(0))
                    return outOfMemory();
            }
        }

        const int nsamples = samples.size() / 4;
        for (int iter = 0; iter < nsamples; ++iter)
        {
            if (nverts >= RC_DETAIL_MAX_VERTS)
                break;
            float bestpt[3] = {0, 0, 0};
            float bestd = 0;
            int besti = -1;
            for (int i = 0; i < nsamples; ++i)
            {
                const int* s = &samples[i * 4];
                if (s[3])
                    continue;
                const float pt[3] = {static_cast<float>(s[0]) * sampleDist + JitterX(i) * cs * 0.1f,
                                     static_cast<float>(s[1]) * chf.ch,
                                     static_cast<float>(s[2]) * sampleDist + JitterZ(i) * cs * 0.1f};
                const float d = DistToTriMesh(pt, verts, scratch.tris.data(), scratch.tris.size() / 4);
                if (d < 0)
                    continue;
                if (d > bestd)
                {
                    bestd = d;
                    besti = i;
                    std::memcpy(bestpt, pt, sizeof(pt));
                }
            }
            if (bestd <= sampleMaxError || besti == -1)
                break;
            samples[besti * 4 + 3] = 1;
            std::memcpy(&verts[nverts * 3], bestpt, sizeof(bestpt));
            ++nverts;
            scratch.edges.clear();
            scratch.tris.clear();
            if (!rcDelaunayDetailHull(ctx, nverts, verts, nhull, hull, scratch.tris, scratch.edges))
                return outOfMemory();
        }
    }

    const int ntris = scratch.tris.size() / 4;
    if (ntris > RC_DETAIL_MAX_TRIS)
    {
        scratch.tris.resize(RC_DETAIL_MAX_TRIS * 4);
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMeshDetail: Shrinking triangle count from %d to max %d.", ntris,
                 RC_DETAIL_MAX_TRIS);
    }
    return true;
}

bool QueuePush(rcIntBuffer& queue, int a, int b, int c)
{
    return queue.push(a) && queue.push(b) && queue.push(c);
}

// Seeds the patch from the spans nearest to the polygon's vertices, walking to the one nearest its centre.
bool SeedFromPolyCenter(const rcCompactField& chf, const uint16_t* poly, int npoly, const uint16_t* verts,
                        int bs, rcDetailHeightPatch& hp, rcIntBuffer& queue)
{
    static constexpr int kOffsets[9 * 2] = {0, 0, -1, -1, 0, -1, 1, -1, 1, 0, 1, 1, 0, 1, -1, 1, -1, 0};
    std::memset(hp.data, 0,
                sizeof(uint16_t) * static_cast<size_t>(hp.width) * static_cast<size_t>(hp.height));
    queue.clear();
    auto insidePatch = [&hp](int x, int z)
    { return x >= hp.xmin && x < hp.xmin + hp.width && z >= hp.ymin && z < hp.ymin + hp.height; };
    for (int j = 0; j < npoly; ++j)
    {
        int cx = 0, cz = 0, ci = -1;
        int dmin = kUnsetHeight;
        const uint16_t* v = &verts[poly[j] * 3];
        for (int k = 0; k < 9; ++k)
        {
            const int ax = v[0] + kOffsets[k * 2];
            const int ay = v[1];
            const int az = v[2] + kOffsets[k * 2 + 1];
            if (!insidePatch(ax, az))
                continue;
            const rcCompactFieldCell& c = chf.cells[(ax + bs) + (az + bs) * chf.width];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i)
            {
                const int d = std::abs(ay - static_cast<int>(chf.spans[i].y));
                if (d < dmin)
                {
                    cx = ax;
                    cz = az;
                    ci = i;
                    dmin = d;
                }
            }
        }
        if (ci != -1 && !QueuePush(queue, cx, cz, ci))
            return false;
    }

    int pcx = 0, pcz = 0;
    for (int j = 0; j < npoly; ++j)
    {
        pcx += verts[poly[j] * 3 + 0];
        pcz += verts[poly[j] * 3 + 2];
    }
    pcx /= npoly;
    pcz /= npoly;

    for (int i = 0; i < queue.size(); i += 3)
        hp.data[(queue[i] - hp.xmin) + (queue[i + 1] - hp.ymin) * hp.width] = 1;
    while (queue.size() > 0)
    {
        const int ci = queue.pop();
        const int cz = queue.pop();
        const int cx = queue.pop();
        if (std::abs(cx - pcx) <= 1 && std::abs(cz - pcz) <= 1)
        {
            queue.clear();
            if (!QueuePush(queue, cx, cz, ci))
                return false;
            break;
        }
        const rcCompactFieldSpan& cs = chf.spans[ci];
        for (int dir = 0; dir < 4; ++dir)
        {
            if (rcGetCon(cs, dir) == RC_NOT_CONNECTED)
                continue;
            const int ax = cx + rcGetDirOffsetX(dir);
            const int az = cz + rcGetDirOffsetZ(dir);
            if (!insidePatch(ax, az))
                continue;
            uint16_t& mark = hp.data[(ax - hp.xmin) + (az - hp.ymin) * hp.width];
            if (mark != 0)
                continue;
            const int ai =
                static_cast<int>(chf.cells[(ax + bs) + (az + bs) * chf.width].index) + rcGetCon(cs, dir);
            mark = 1;
            if (!QueuePush(queue, ax, az, ai))
                return false;
        }
    }

    std::memset(hp.data, 0xFF,
                sizeof(uint16_t) * static_cast<size_t>(hp.width) * static_cast<size_t>(hp.height));
    for (int i = 0; i < queue.size(); i += 3)
    {
        const int cx = queue[i], cz = queue[i + 1], ci = queue[i + 2];
        hp.data[(cx - hp.xmin) + (cz - hp.ymin) * hp.width] = chf.spans[ci].y;
        queue[i] += bs;
        queue[i + 1] += bs;
    }
    return true;
}

bool GatherHeights(const rcCompactField& chf, const uint16_t* poly, int npoly, const uint16_t* verts, int bs,
                   rcDetailHeightPatch& hp, rcIntBuffer& queue, int region)
{
    std::memset(hp.data, 0xFF,
                sizeof(uint16_t) * static_cast<size_t>(hp.width) * static_cast<size_t>(hp.height));
    queue.clear();
    bool empty = true;
    for (int hz = 0; hz < hp.height; ++hz)
    {
        const int z = hp.ymin + hz + bs;
        for (int hx = 0; hx < hp.width; ++hx)
        {
            const int x = hp.xmin + hx + bs;
            const rcCompactFieldCell& c = chf.cells[x + z * chf.width];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i)
            {
                const rcCompactFieldSpan& s = chf.spans[i];
                if (s.reg != region)
                    continue;
                hp.data[hx + hz * hp.width] = s.y;
                empty = false;
                bool border = false;
                for (int dir = 0; dir < 4 && !border; ++dir)
                    if (rcGetCon(s, dir) != RC_NOT_CONNECTED &&
                        chf.spans[rcLinkedSpan(chf, x, z, s, dir)].reg != region)
                        border = true;
                if (border && !QueuePush(queue, x, z, i))
                    return false;
                break;
            }
        }
    }
    if (empty && !SeedFromPolyCenter(chf, poly, npoly, verts, bs, hp, queue))
        return false;

    constexpr int kRetract = 256;
    int head = 0;
    while (head * 3 < queue.size())
    {
        const int cx = queue[head * 3 + 0];
        const int cz = queue[head * 3 + 1];
        const int ci = queue[head * 3 + 2];
        ++head;
        if (head >= kRetract)
        {
            head = 0;
            const int rest = queue.size() - kRetract * 3;
            if (rest > 0)
                std::memmove(queue.data(), queue.data() + kRetract * 3,
                             sizeof(int) * static_cast<size_t>(rest));
            queue.resize(std::max(rest, 0));
        }
        const rcCompactFieldSpan& cs = chf.spans[ci];
        for (int dir = 0; dir < 4; ++dir)
        {
            if (rcGetCon(cs, dir) == RC_NOT_CONNECTED)
                continue;
            const int ax = cx + rcGetDirOffsetX(dir);
            const int az = cz + rcGetDirOffsetZ(dir);
            const int hx = ax - hp.xmin - bs;
            const int hz = az - hp.ymin - bs;
            if (hx < 0 || hz < 0 || hx >= hp.width || hz >= hp.height)
                continue;
            if (hp.data[hx + hz * hp.width] != kUnsetHeight)
                continue;
            const int ai = static_cast<int>(chf.cells[ax + az * chf.width].index) + rcGetCon(cs, dir);
            hp.data[hx + hz * hp.width] = chf.spans[ai].y;
            if (!QueuePush(queue, ax, az, ai))
                return false;
        }
    }
    return true;
}

// Makes room for `adding` more records of `stride` values after `used`, growing the capacity in steps of 256.
template <typename T>
bool GrowDetailArray(rcContext* ctx, T*& array, int used, int adding, int& cap, int stride, const char* name)
{
    if (used + adding <= cap)
        return true;
    while (used + adding > cap)
        cap += 256;
    T* grown = rcAllocArray<T>(static_cast<size_t>(cap) * static_cast<size_t>(stride), RC_ALLOC_PERM);
    if (!grown)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMeshDetail: Out of memory '%s' (%d).", name, cap * stride);
        return false;
    }
    if (used)
        std::memcpy(grown, array, sizeof(T) * static_cast<size_t>(stride) * static_cast<size_t>(used));
    rcFreeBlock(array);
    array = grown;
    return true;
}

int EdgeFlag(const float* va, const float* vb, const float* poly, int npoly)
{
    const float thrSqr = 1.0000001e-6f;
    for (int i = 0, j = npoly - 1; i < npoly; j = i++)
        if (DistancePtSeg2D(va, &poly[j * 3], &poly[i * 3]) < thrSqr &&
            DistancePtSeg2D(vb, &poly[j * 3], &poly[i * 3]) < thrSqr)
            return 1;
    return 0;
}

int TriangleFlags(const float* va, const float* vb, const float* vc, const float* poly, int npoly)
{
    return EdgeFlag(va, vb, poly, npoly) | (EdgeFlag(vb, vc, poly, npoly) << 2) |
           (EdgeFlag(vc, va, poly, npoly) << 4);
}
} // namespace

rcTileDetailMesh* rcNewTileDetailMesh()
{
    rcTileDetailMesh* dmesh = rcAllocArray<rcTileDetailMesh>(1, RC_ALLOC_PERM);
    if (dmesh)
        std::memset(dmesh, 0, sizeof(*dmesh));
    return dmesh;
}

void rcDeleteTileDetailMesh(rcTileDetailMesh* dmesh)
{
    if (!dmesh)
        return;
    rcFreeBlock(dmesh->meshes);
    rcFreeBlock(dmesh->verts);
    rcFreeBlock(dmesh->tris);
    rcFreeBlock(dmesh);
}

bool rcBuildPolyMeshDetail(rcContext* ctx, const rcTilePolyMesh& mesh, const rcCompactField& chf,
                           float sampleDist, float sampleMaxError, rcTileDetailMesh& dmesh)
{
    if (mesh.nverts == 0 || mesh.npolys == 0)
        return true;
    ctx->startTimer(RC_TIMER_BUILD_POLYMESHDETAIL);
    const int nvp = mesh.nvp;
    const float cs = mesh.cs;
    const float ch = mesh.ch;
    const float* orig = mesh.bmin;
    const int borderSize = mesh.borderSize;

    DetailScratch scratch;
    if (!scratch.valid())
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMeshDetail: Out of memory 'tris'.");
        return false;
    }
    float verts[256 * 3];
    rcDetailHeightPatch hp = {};

    struct Blocks
    {
        int* bounds = nullptr;
        float* poly = nullptr;
        uint16_t* data = nullptr;
        ~Blocks()
        {
            rcFreeBlock(bounds);
            rcFreeBlock(poly);
            rcFreeBlock(data);
        }
    } blocks;
    blocks.bounds = rcAllocArray<int>(static_cast<size_t>(mesh.npolys) * 4, RC_ALLOC_TEMP);
    if (!blocks.bounds)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMeshDetail: Out of memory 'bounds' (%d).", mesh.npolys * 4);
        return false;
    }
    blocks.poly = rcAllocArray<float>(static_cast<size_t>(nvp) * 3, RC_ALLOC_TEMP);
    if (!blocks.poly)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMeshDetail: Out of memory 'poly' (%d).", nvp * 3);
        return false;
    }
    int* bounds = blocks.bounds;
    float* poly = blocks.poly;

    int nPolyVerts = 0;
    int maxhw = 0, maxhh = 0;
    for (int i = 0; i < mesh.npolys; ++i)
    {
        const uint16_t* p = &mesh.polys[i * nvp * 2];
        int& xmin = bounds[i * 4 + 0];
        int& xmax = bounds[i * 4 + 1];
        int& zmin = bounds[i * 4 + 2];
        int& zmax = bounds[i * 4 + 3];
        xmin = chf.width;
        xmax = 0;
        zmin = chf.height;
        zmax = 0;
        for (int j = 0; j < nvp; ++j)
        {
            if (p[j] == RC_MESH_NULL_IDX)
                break;
            const uint16_t* v = &mesh.verts[p[j] * 3];
            xmin = std::min<int>(xmin, v[0]);
            xmax = std::max<int>(xmax, v[0]);
            zmin = std::min<int>(zmin, v[2]);
            zmax = std::max<int>(zmax, v[2]);
            ++nPolyVerts;
        }
        xmin = std::max(0, xmin - 1);
        xmax = std::min(chf.width, xmax + 1);
        zmin = std::max(0, zmin - 1);
        zmax = std::min(chf.height, zmax + 1);
        if (xmin >= xmax || zmin >= zmax)
            continue;
        maxhw = std::max(maxhw, xmax - xmin);
        maxhh = std::max(maxhh, zmax - zmin);
    }

    blocks.data =
        rcAllocArray<uint16_t>(static_cast<size_t>(maxhw) * static_cast<size_t>(maxhh), RC_ALLOC_TEMP);
    if (!blocks.data)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMeshDetail: Out of memory 'hp.data' (%d).", maxhw * maxhh);
        return false;
    }
    hp.data = blocks.data;

    dmesh.nmeshes = mesh.npolys;
    dmesh.nverts = 0;
    dmesh.ntris = 0;
    dmesh.meshes = rcAllocArray<uint32_t>(static_cast<size_t>(dmesh.nmeshes) * 4, RC_ALLOC_PERM);
    if (!dmesh.meshes)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMeshDetail: Out of memory 'dmesh.meshes' (%d).",
                 dmesh.nmeshes * 4);
        return false;
    }
    int vcap = nPolyVerts + nPolyVerts / 2;
    int tcap = vcap * 2;
    dmesh.verts = rcAllocArray<float>(static_cast<size_t>(vcap) * 3, RC_ALLOC_PERM);
    if (!dmesh.verts)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMeshDetail: Out of memory 'dmesh.verts' (%d).", vcap * 3);
        return false;
    }
    dmesh.tris = rcAllocArray<uint16_t>(static_cast<size_t>(tcap) * 4, RC_ALLOC_PERM);
    if (!dmesh.tris)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildPolyMeshDetail: Out of memory 'dmesh.tris' (%d).", tcap * 4);
        return false;
    }

    for (int i = 0; i < mesh.npolys; ++i)
    {
        const uint16_t* p = &mesh.polys[i * nvp * 2];
        int npoly = 0;
        for (int j = 0; j < nvp; ++j)
        {
            if (p[j] == RC_MESH_NULL_IDX)
                break;
            const uint16_t* v = &mesh.verts[p[j] * 3];
            poly[j * 3 + 0] = static_cast<float>(v[0]) * cs;
            poly[j * 3 + 1] = static_cast<float>(v[1]) * ch;
            poly[j * 3 + 2] = static_cast<float>(v[2]) * cs;
            ++npoly;
        }

        hp.xmin = bounds[i * 4 + 0];
        hp.ymin = bounds[i * 4 + 2];
        hp.width = bounds[i * 4 + 1] - bounds[i * 4 + 0];
        hp.height = bounds[i * 4 + 3] - bounds[i * 4 + 2];
        int nverts = 0;
        if (hp.width > 0 && hp.height > 0)
        {
            if (!GatherHeights(chf, p, npoly, mesh.verts, borderSize, hp, scratch.queue, mesh.regs[i]))
            {
                ctx->log(RC_LOG_ERROR, "rcBuildPolyMeshDetail: Out of memory 'queue'.");
                return false;
            }
            if (!BuildPolyDetail(ctx, poly, npoly, sampleDist, sampleMaxError, chf, hp, verts, nverts,
                                 scratch))
                return false;
        }
        else
        {
            // A polygon outside the field keeps its own vertices and no triangles.
            nverts = npoly;
            std::memcpy(verts, poly, sizeof(float) * 3 * static_cast<size_t>(npoly));
            scratch.tris.clear();
        }

        for (int j = 0; j < nverts; ++j)
        {
            verts[j * 3 + 0] += orig[0];
            verts[j * 3 + 1] += orig[1] + chf.ch;
            verts[j * 3 + 2] += orig[2];
        }
        for (int j = 0; j < npoly; ++j)
        {
            poly[j * 3 + 0] += orig[0];
            poly[j * 3 + 1] += orig[1];
            poly[j * 3 + 2] += orig[2];
        }

        const int ntris = scratch.tris.size() / 4;
        dmesh.meshes[i * 4 + 0] = static_cast<uint32_t>(dmesh.nverts);
        dmesh.meshes[i * 4 + 1] = static_cast<uint32_t>(nverts);
        dmesh.meshes[i * 4 + 2] = static_cast<uint32_t>(dmesh.ntris);
        dmesh.meshes[i * 4 + 3] = static_cast<uint32_t>(ntris);

        if (!GrowDetailArray(ctx, dmesh.verts, dmesh.nverts, nverts, vcap, 3, "newv"))
            return false;
        std::memcpy(&dmesh.verts[dmesh.nverts * 3], verts, sizeof(float) * 3 * static_cast<size_t>(nverts));
        dmesh.nverts += nverts;

        if (!GrowDetailArray(ctx, dmesh.tris, dmesh.ntris, ntris, tcap, 4, "newt"))
            return false;
        for (int j = 0; j < ntris; ++j)
        {
            const int* t = &scratch.tris[j * 4];
            uint16_t* dst = &dmesh.tris[dmesh.ntris * 4];
            dst[0] = static_cast<uint16_t>(t[0] & 0xFF);
            dst[1] = static_cast<uint16_t>(t[1] & 0xFF);
            dst[2] = static_cast<uint16_t>(t[2] & 0xFF);
            dst[3] = static_cast<uint16_t>(
                TriangleFlags(&verts[t[0] * 3], &verts[t[1] * 3], &verts[t[2] * 3], poly, npoly));
            dmesh.ntris++;
        }
    }
    ctx->stopTimer(RC_TIMER_BUILD_POLYMESHDETAIL);
    return true;
}

} // namespace Nav
