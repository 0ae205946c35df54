#include "Modules/AI/Builder/Heightfield.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Nav
{

rcSolidHeightfield* rcNewSolidHeightfield()
{
    rcSolidHeightfield* hf = rcAllocArray<rcSolidHeightfield>(1, RC_ALLOC_PERM);
    if (hf)
        std::memset(hf, 0, sizeof(*hf));
    return hf;
}

void rcDeleteSolidHeightfield(rcSolidHeightfield* hf)
{
    if (!hf)
        return;
    rcFreeBlock(hf->spans);
    while (hf->pools)
    {
        rcSolidSpanPool* next = hf->pools->next;
        rcFreeBlock(hf->pools);
        hf->pools = next;
    }
    rcFreeBlock(hf);
}

void rcGridSizeFromBounds(const float* bmin, const float* bmax, float cs, int* width, int* height)
{
    *width = static_cast<int>((bmax[0] - bmin[0]) / cs + 0.5f);
    *height = static_cast<int>((bmax[2] - bmin[2]) / cs + 0.5f);
}

bool rcSetupSolidHeightfield(rcContext*, rcSolidHeightfield& hf, int width, int height, const float* bmin,
                             const float* bmax, float cs, float ch)
{
    hf.width = width;
    hf.height = height;
    std::memcpy(hf.bmin, bmin, sizeof(hf.bmin));
    std::memcpy(hf.bmax, bmax, sizeof(hf.bmax));
    hf.cs = cs;
    hf.ch = ch;
    if (width < 0 || height < 0)
        return false;
    const size_t columns = static_cast<size_t>(width) * static_cast<size_t>(height);
    hf.spans = rcAllocArray<rcSolidSpan*>(columns, RC_ALLOC_PERM);
    if (!hf.spans)
        return false;
    std::memset(hf.spans, 0, sizeof(rcSolidSpan*) * columns);
    return true;
}

namespace
{
rcSolidSpan* AllocSpan(rcSolidHeightfield& hf)
{
    // A new pool is added when the free list is empty or holds a single span.
    if (!hf.freelist || !hf.freelist->next)
    {
        rcSolidSpanPool* pool = rcAllocArray<rcSolidSpanPool>(1, RC_ALLOC_PERM);
        if (!pool)
            return nullptr;
        pool->next = hf.pools;
        hf.pools = pool;
        rcSolidSpan* head = hf.freelist;
        for (int i = RC_SPANS_PER_POOL - 1; i >= 0; --i)
        {
            pool->items[i].next = head;
            head = &pool->items[i];
        }
        hf.freelist = head;
    }
    rcSolidSpan* span = hf.freelist;
    hf.freelist = span->next;
    return span;
}

void FreeSpan(rcSolidHeightfield& hf, rcSolidSpan* span)
{
    span->next = hf.freelist;
    hf.freelist = span;
}
} // namespace

bool rcAddSolidSpan(rcSolidHeightfield& hf, int x, int z, uint16_t smin, uint16_t smax, uint8_t area,
                    int mergeThreshold)
{
    rcSolidSpan* s = AllocSpan(hf);
    if (!s)
        return false;
    s->smin = smin;
    s->smax = smax;
    s->area = area;
    s->next = nullptr;

    const int column = x + z * hf.width;
    rcSolidSpan* prev = nullptr;
    rcSolidSpan* cur = hf.spans[column];
    while (cur)
    {
        if (cur->smin > s->smax)
            break;
        if (cur->smax < s->smin)
        {
            prev = cur;
            cur = cur->next;
            continue;
        }
        s->smin = std::min(s->smin, cur->smin);
        s->smax = std::max(s->smax, cur->smax);
        if (std::abs(static_cast<int>(s->smax) - static_cast<int>(cur->smax)) <= mergeThreshold)
            s->area = std::max(s->area, cur->area);
        rcSolidSpan* next = cur->next;
        FreeSpan(hf, cur);
        if (prev)
            prev->next = next;
        else
            hf.spans[column] = next;
        cur = next;
    }
    if (prev)
    {
        s->next = prev->next;
        prev->next = s;
    }
    else
    {
        s->next = hf.spans[column];
        hf.spans[column] = s;
    }
    return true;
}

namespace
{
// Room for a triangle cut by an axis-aligned box (at most 7 corners) with margin.
constexpr int kMaxClipVerts = 12;

// Splits a convex polygon at coordinate v of axis: lower receives the part with coordinate <= v, upper the
// part with coordinate >= v.
void SplitPolygon(const float* in, int nin, float* lower, int& nlower, float* upper, int& nupper, float v,
                  int axis)
{
    float d[kMaxClipVerts];
    for (int i = 0; i < nin; ++i)
        d[i] = v - in[i * 3 + axis];
    int m = 0;
    int n = 0;
    for (int i = 0, j = nin - 1; i < nin; j = i, ++i)
    {
        const bool ina = d[j] >= 0;
        const bool inb = d[i] >= 0;
        if (ina != inb)
        {
            const float s = d[j] / (d[j] - d[i]);
            for (int k = 0; k < 3; ++k)
            {
                const float p = in[j * 3 + k] + (in[i * 3 + k] - in[j * 3 + k]) * s;
                lower[m * 3 + k] = p;
                upper[n * 3 + k] = p;
            }
            ++m;
            ++n;
            if (d[i] > 0)
            {
                std::memcpy(lower + m * 3, in + i * 3, sizeof(float) * 3);
                ++m;
            }
            else if (d[i] < 0)
            {
                std::memcpy(upper + n * 3, in + i * 3, sizeof(float) * 3);
                ++n;
            }
        }
        else
        {
            if (d[i] >= 0)
            {
                std::memcpy(lower + m * 3, in + i * 3, sizeof(float) * 3);
                ++m;
                if (d[i] != 0)
                    continue;
            }
            std::memcpy(upper + n * 3, in + i * 3, sizeof(float) * 3);
            ++n;
        }
    }
    nlower = m;
    nupper = n;
}

// Lowest and highest coordinate of a polygon on one axis.
void AxisRange(const float* poly, int n, int axis, float& lo, float& hi)
{
    lo = hi = poly[axis];
    for (int i = 1; i < n; ++i)
    {
        lo = std::min(lo, poly[i * 3 + axis]);
        hi = std::max(hi, poly[i * 3 + axis]);
    }
}

bool RasterizeTriangle(const float* v0, const float* v1, const float* v2, uint8_t area,
                       rcSolidHeightfield& hf, float ics, float ich, int mergeThreshold)
{
    const int w = hf.width;
    const int h = hf.height;
    const float by = hf.bmax[1] - hf.bmin[1];
    float tmin[3], tmax[3];
    for (int k = 0; k < 3; ++k)
    {
        tmin[k] = std::min(v0[k], std::min(v1[k], v2[k]));
        tmax[k] = std::max(v0[k], std::max(v1[k], v2[k]));
    }
    for (int k = 0; k < 3; ++k)
        if (tmin[k] > hf.bmax[k] || tmax[k] < hf.bmin[k])
            return true;
    if (w <= 0 || h <= 0)
        return true;

    float bufA[kMaxClipVerts * 3], bufB[kMaxClipVerts * 3], bufC[kMaxClipVerts * 3], bufD[kMaxClipVerts * 3];
    float* poly = bufA;
    float* spare = bufB;
    int npoly = 3;
    std::memcpy(poly, v0, sizeof(float) * 3);
    std::memcpy(poly + 3, v1, sizeof(float) * 3);
    std::memcpy(poly + 6, v2, sizeof(float) * 3);

    // Only the part inside the box's lower x and z bounds stays.
    int nlower = 0;
    if (tmin[0] < hf.bmin[0])
    {
        SplitPolygon(poly, npoly, bufC, nlower, spare, npoly, hf.bmin[0], 0);
        std::swap(poly, spare);
    }
    if (tmin[2] < hf.bmin[2])
    {
        SplitPolygon(poly, npoly, bufC, nlower, spare, npoly, hf.bmin[2], 2);
        std::swap(poly, spare);
    }

    int z0 = static_cast<int>((tmin[2] - hf.bmin[2]) * ics);
    int z1 = static_cast<int>((tmax[2] - hf.bmin[2]) * ics);
    z0 = std::clamp(z0, 0, h - 1);
    z1 = std::clamp(z1, 0, h - 1);
    if (z1 < z0)
        return true;

    float* row = bufC;
    float* cell = bufD;
    for (int z = z0; z <= z1; ++z)
    {
        int nrow = 0;
        const float cz = hf.bmin[2] + static_cast<float>(z + 1) * hf.cs;
        SplitPolygon(poly, npoly, row, nrow, spare, npoly, cz, 2);
        std::swap(poly, spare);
        if (nrow < 3)
            continue;

        float minX, maxX;
        AxisRange(row, nrow, 0, minX, maxX);
        int x0 = std::clamp(static_cast<int>((minX - hf.bmin[0]) * ics), 0, w - 1);
        int x1 = std::clamp(static_cast<int>((maxX - hf.bmin[0]) * ics), 0, w - 1);

        // The row polygon is consumed cell by cell; its remainder lives in the buffer not used by the cell.
        float rest[kMaxClipVerts * 3];
        float* rowRest = row;
        float* rowSpare = rest;
        for (int x = x0; x <= x1; ++x)
        {
            int ncell = 0;
            const float cx = hf.bmin[0] + static_cast<float>(x + 1) * hf.cs;
            SplitPolygon(rowRest, nrow, cell, ncell, rowSpare, nrow, cx, 0);
            std::swap(rowRest, rowSpare);
            if (ncell < 3)
                continue;

            float smin, smax;
            AxisRange(cell, ncell, 1, smin, smax);
            smin -= hf.bmin[1];
            smax -= hf.bmin[1];
            if (smax < 0.0f || smin > by)
                continue;
            smin = std::max(smin, 0.0f);
            smax = std::min(smax, by);

            const int bottom = std::clamp(static_cast<int>(std::floor(smin * ich)), 0, RC_SPAN_MAX_HEIGHT);
            const int top =
                std::min(std::max(static_cast<int>(std::ceil(smax * ich)), bottom + 1), RC_SPAN_MAX_HEIGHT);
            if (!rcAddSolidSpan(hf, x, z, static_cast<uint16_t>(bottom), static_cast<uint16_t>(top), area,
                                mergeThreshold))
                return false;
        }
    }
    return true;
}
} // namespace

bool rcRasterizeTriangleList(rcContext* ctx, const float* verts, int vertCount, const int* tris,
                             const uint8_t* areas, int triCount, rcSolidHeightfield& hf, int mergeThreshold)
{
    ctx->startTimer(RC_TIMER_RASTERIZE_TRIANGLES);
    const float ics = 1.0f / hf.cs;
    const float ich = 1.0f / hf.ch;
    for (int i = 0; i < triCount; ++i)
    {
        const int a = tris[i * 3 + 0];
        const int b = tris[i * 3 + 1];
        const int c = tris[i * 3 + 2];
        if (a < 0 || b < 0 || c < 0 || a >= vertCount || b >= vertCount || c >= vertCount)
            continue;
        if (!RasterizeTriangle(verts + a * 3, verts + b * 3, verts + c * 3, areas[i], hf, ics, ich,
                               mergeThreshold))
        {
            ctx->log(RC_LOG_ERROR, "rcRasterizeTriangleList: Out of memory 'span pool'.");
            return false;
        }
    }
    ctx->stopTimer(RC_TIMER_RASTERIZE_TRIANGLES);
    return true;
}

} // namespace Nav
