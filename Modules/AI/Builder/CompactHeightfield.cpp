#include "Modules/AI/Builder/CompactHeightfield.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Nav
{

rcCompactField* rcNewCompactField()
{
    rcCompactField* chf = rcAllocArray<rcCompactField>(1, RC_ALLOC_PERM);
    if (chf)
        std::memset(chf, 0, sizeof(*chf));
    return chf;
}

void rcDeleteCompactField(rcCompactField* chf)
{
    if (!chf)
        return;
    rcFreeBlock(chf->cells);
    rcFreeBlock(chf->spans);
    rcFreeBlock(chf->dist);
    rcFreeBlock(chf->areas);
    rcFreeBlock(chf);
}

bool rcBuildCompactHeightfield(rcContext* ctx, int walkableHeight, int walkableClimb,
                               const rcSolidHeightfield& hf, rcCompactField& chf)
{
    ctx->startTimer(RC_TIMER_BUILD_COMPACTHEIGHTFIELD);
    const int w = hf.width;
    const int h = hf.height;

    // The packed cell word holds 8 bits of count and 24 bits of index: check both before building.
    int64_t spanCount = 0;
    for (int z = 0; z < h; ++z)
    {
        for (int x = 0; x < w; ++x)
        {
            int columnCount = 0;
            for (const rcSolidSpan* s = hf.spans[x + z * w]; s; s = s->next)
                if (s->area != RC_NULL_AREA)
                    ++columnCount;
            if (columnCount > RC_MAX_CELL_SPANS)
            {
                ctx->log(RC_LOG_ERROR,
                         "rcBuildCompactHeightfield: Column (%d, %d) has %d walkable spans (max: %d).", x, z,
                         columnCount, RC_MAX_CELL_SPANS);
                return false;
            }
            spanCount += columnCount;
        }
    }
    if (spanCount >= RC_MAX_FIELD_SPANS)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildCompactHeightfield: Too many walkable spans %lld (max: %d).",
                 static_cast<long long>(spanCount), RC_MAX_FIELD_SPANS - 1);
        return false;
    }

    chf.width = w;
    chf.height = h;
    chf.spanCount = static_cast<int>(spanCount);
    chf.walkableHeight = walkableHeight;
    chf.walkableClimb = walkableClimb;
    chf.maxRegions = 0;
    std::memcpy(chf.bmin, hf.bmin, sizeof(chf.bmin));
    std::memcpy(chf.bmax, hf.bmax, sizeof(chf.bmax));
    chf.bmax[1] += static_cast<float>(walkableHeight) * hf.ch;
    chf.cs = hf.cs;
    chf.ch = hf.ch;

    const size_t cellCount = static_cast<size_t>(w) * static_cast<size_t>(h);
    chf.cells = rcAllocArray<rcCompactFieldCell>(cellCount, RC_ALLOC_PERM);
    if (!chf.cells)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildCompactHeightfield: Out of memory 'chf.cells' (%d)", w * h);
        return false;
    }
    std::memset(chf.cells, 0, sizeof(rcCompactFieldCell) * cellCount);
    chf.spans = rcAllocArray<rcCompactFieldSpan>(static_cast<size_t>(spanCount), RC_ALLOC_PERM);
    if (!chf.spans)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildCompactHeightfield: Out of memory 'chf.spans' (%d)", chf.spanCount);
        return false;
    }
    std::memset(chf.spans, 0, sizeof(rcCompactFieldSpan) * static_cast<size_t>(spanCount));
    chf.areas = rcAllocArray<uint8_t>(static_cast<size_t>(spanCount), RC_ALLOC_PERM);
    if (!chf.areas)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildCompactHeightfield: Out of memory 'chf.areas' (%d)", chf.spanCount);
        return false;
    }
    std::memset(chf.areas, 0, static_cast<size_t>(spanCount));

    int idx = 0;
    for (int z = 0; z < h; ++z)
    {
        for (int x = 0; x < w; ++x)
        {
            const rcSolidSpan* s = hf.spans[x + z * w];
            if (!s)
                continue;
            rcCompactFieldCell& c = chf.cells[x + z * w];
            c.index = static_cast<uint32_t>(idx);
            c.count = 0;
            for (; s; s = s->next)
            {
                if (s->area == RC_NULL_AREA)
                    continue;
                const int bot = s->smax;
                const int top = s->next ? s->next->smin : RC_SPAN_MAX_HEIGHT;
                chf.spans[idx].y = static_cast<uint16_t>(bot);
                chf.spans[idx].h = static_cast<uint32_t>(std::clamp(top - bot, 0, 0xFF));
                chf.areas[idx] = s->area;
                ++idx;
                c.count = c.count + 1;
            }
        }
    }

    int tooHighNeighbour = 0;
    for (int z = 0; z < h; ++z)
    {
        for (int x = 0; x < w; ++x)
        {
            const rcCompactFieldCell& c = chf.cells[x + z * w];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i)
            {
                rcCompactFieldSpan& s = chf.spans[i];
                for (int dir = 0; dir < 4; ++dir)
                {
                    rcSetCon(s, dir, RC_NOT_CONNECTED);
                    const int nx = x + rcGetDirOffsetX(dir);
                    const int nz = z + rcGetDirOffsetZ(dir);
                    if (nx < 0 || nz < 0 || nx >= w || nz >= h)
                        continue;
                    const rcCompactFieldCell& nc = chf.cells[nx + nz * w];
                    for (int k = 0; k < static_cast<int>(nc.count); ++k)
                    {
                        const rcCompactFieldSpan& ns = chf.spans[nc.index + static_cast<uint32_t>(k)];
                        const int bot = std::max<int>(s.y, ns.y);
                        const int top = std::min<int>(s.y + s.h, ns.y + ns.h);
                        if (top - bot >= walkableHeight &&
                            std::abs(static_cast<int>(ns.y) - static_cast<int>(s.y)) <= walkableClimb)
                        {
                            if (k > RC_MAX_LAYERS)
                            {
                                tooHighNeighbour = std::max(tooHighNeighbour, k);
                                continue;
                            }
                            rcSetCon(s, dir, k);
                            break;
                        }
                    }
                }
            }
        }
    }
    if (tooHighNeighbour > RC_MAX_LAYERS)
        ctx->log(RC_LOG_ERROR, "rcBuildCompactHeightfield: Heightfield has too many layers %d (max: %d)",
                 tooHighNeighbour, RC_MAX_LAYERS);

    ctx->stopTimer(RC_TIMER_BUILD_COMPACTHEIGHTFIELD);
    return true;
}

void rcMarkVolumeArea(rcContext* ctx, const float* bmin, const float* bmax, const float* planes,
                      int planeCount, uint8_t areaId, rcCompactField& chf)
{
    ctx->startTimer(RC_TIMER_MARK_CONVEXPOLY_AREA);
    int minx = static_cast<int>((bmin[0] - chf.bmin[0]) / chf.cs);
    int miny = static_cast<int>((bmin[1] - chf.bmin[1]) / chf.ch);
    int minz = static_cast<int>((bmin[2] - chf.bmin[2]) / chf.cs);
    int maxx = static_cast<int>((bmax[0] - chf.bmin[0]) / chf.cs);
    int maxy = static_cast<int>((bmax[1] - chf.bmin[1]) / chf.ch);
    int maxz = static_cast<int>((bmax[2] - chf.bmin[2]) / chf.cs);
    if (maxx < 0 || minx >= chf.width || maxz < 0 || minz >= chf.height)
    {
        ctx->stopTimer(RC_TIMER_MARK_CONVEXPOLY_AREA);
        return;
    }
    minx = std::max(minx, 0);
    minz = std::max(minz, 0);
    maxx = std::min(maxx, chf.width - 1);
    maxz = std::min(maxz, chf.height - 1);

    const uint8_t limit = static_cast<uint8_t>(areaId - 1);
    for (int z = minz; z <= maxz; ++z)
    {
        for (int x = minx; x <= maxx; ++x)
        {
            const rcCompactFieldCell& c = chf.cells[x + z * chf.width];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i)
            {
                // Non-null and lower than areaId (a code of 0 takes every walkable span).
                if (static_cast<uint8_t>(chf.areas[i] - 1) >= limit)
                    continue;
                const int y = chf.spans[i].y;
                if (y < miny || y > maxy)
                    continue;
                bool inside = true;
                if (planeCount > 0)
                {
                    const float px = chf.bmin[0] + (static_cast<float>(x) + 0.5f) * chf.cs;
                    const float py = chf.bmin[1] + (static_cast<float>(y) - 0.5f) * chf.ch;
                    const float pz = chf.bmin[2] + (static_cast<float>(z) + 0.5f) * chf.cs;
                    for (int p = 0; p < planeCount && inside; ++p)
                    {
                        const float* pl = planes + p * 4;
                        inside = pl[0] * px + pl[1] * py + pl[2] * pz + pl[3] <= 0.0f;
                    }
                }
                if (inside)
                    chf.areas[i] = areaId;
            }
        }
    }
    ctx->stopTimer(RC_TIMER_MARK_CONVEXPOLY_AREA);
}

bool erodeWalkableArea(rcContext* ctx, int radius, rcCompactField& chf)
{
    ctx->startTimer(RC_TIMER_ERODE_AREA);
    const int w = chf.width;
    const int h = chf.height;
    uint8_t* dist = rcAllocArray<uint8_t>(static_cast<size_t>(chf.spanCount), RC_ALLOC_TEMP);
    if (!dist)
    {
        ctx->log(RC_LOG_ERROR, "erodeWalkableArea: Out of memory 'dist' (%d).", chf.spanCount);
        return false;
    }
    std::memset(dist, 0xFF, static_cast<size_t>(chf.spanCount));

    for (int z = 0; z < h; ++z)
    {
        for (int x = 0; x < w; ++x)
        {
            const rcCompactFieldCell& c = chf.cells[x + z * w];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i)
            {
                if (chf.areas[i] == RC_NULL_AREA)
                {
                    dist[i] = 0;
                    continue;
                }
                const rcCompactFieldSpan& s = chf.spans[i];
                int connected = 0;
                for (int dir = 0; dir < 4; ++dir)
                    if (rcGetCon(s, dir) != RC_NOT_CONNECTED &&
                        chf.areas[rcLinkedSpan(chf, x, z, s, dir)] != RC_NULL_AREA)
                        ++connected;
                if (connected != 4)
                    dist[i] = 0;
            }
        }
    }

    auto step = [dist](int i, int from, int cost)
    { dist[i] = static_cast<uint8_t>(std::min<int>(dist[i], std::min(dist[from] + cost, 255))); };
    auto pass = [&](int x, int z, int i, int dirA, int dirB)
    {
        const rcCompactFieldSpan& s = chf.spans[i];
        if (rcGetCon(s, dirA) == RC_NOT_CONNECTED)
            return;
        const int ax = x + rcGetDirOffsetX(dirA);
        const int az = z + rcGetDirOffsetZ(dirA);
        const int ai = rcLinkedSpan(chf, x, z, s, dirA);
        step(i, ai, 2);
        const rcCompactFieldSpan& as = chf.spans[ai];
        if (rcGetCon(as, dirB) != RC_NOT_CONNECTED)
            step(i, rcLinkedSpan(chf, ax, az, as, dirB), 3);
    };

    for (int z = 0; z < h; ++z)
    {
        for (int x = 0; x < w; ++x)
        {
            const rcCompactFieldCell& c = chf.cells[x + z * w];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i)
            {
                pass(x, z, i, 0, 3);
                pass(x, z, i, 3, 2);
            }
        }
    }
    for (int z = h - 1; z >= 0; --z)
    {
        for (int x = w - 1; x >= 0; --x)
        {
            const rcCompactFieldCell& c = chf.cells[x + z * w];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i)
            {
                pass(x, z, i, 2, 1);
                pass(x, z, i, 1, 0);
            }
        }
    }

    const int threshold = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(radius) * 2, 0, 255));
    for (int i = 0; i < chf.spanCount; ++i)
        if (dist[i] < threshold)
            chf.areas[i] = RC_NULL_AREA;

    rcFreeBlock(dist);
    ctx->stopTimer(RC_TIMER_ERODE_AREA);
    return true;
}

} // namespace Nav
