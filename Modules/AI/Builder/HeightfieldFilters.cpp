// Slope marking and the span filters of the solid heightfield.
#include "Modules/AI/Builder/Heightfield.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Nav
{

namespace
{
constexpr int kDirOffsetX[4] = {-1, 0, 1, 0};
constexpr int kDirOffsetZ[4] = {0, 1, 0, -1};
} // namespace

void rcMarkWalkableSlopes(rcContext*, const float* verts, int vertCount, const int* tris, int triCount,
                          uint8_t* areas, float slopeDegrees)
{
    const float threshold = std::cos(slopeDegrees / 180.0f * 3.1415927f);
    for (int i = 0; i < triCount; ++i)
    {
        const int* t = tris + i * 3;
        if (t[0] < 0 || t[1] < 0 || t[2] < 0 || t[0] >= vertCount || t[1] >= vertCount || t[2] >= vertCount)
            continue;
        const float* p0 = verts + t[0] * 3;
        const float* p1 = verts + t[1] * 3;
        const float* p2 = verts + t[2] * 3;
        const float e0[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const float e1[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        const float n[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2],
                            e0[0] * e1[1] - e0[1] * e1[0]};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length > 0.0f && n[1] / length > threshold)
            areas[i] = RC_WALKABLE_AREA;
    }
}

void rcClearReservedArea(rcContext*, rcSolidHeightfield& hf)
{
    const int columns = hf.width * hf.height;
    for (int i = 0; i < columns; ++i)
        for (rcSolidSpan* s = hf.spans[i]; s; s = s->next)
            if (s->area == RC_RESERVED_AREA)
                s->area = RC_NULL_AREA;
}

void rcFilterLowHangingObstacles(rcContext* ctx, int walkableClimb, rcSolidHeightfield& hf)
{
    ctx->startTimer(RC_TIMER_FILTER_LOW_OBSTACLES);
    const int columns = hf.width * hf.height;
    for (int i = 0; i < columns; ++i)
    {
        rcSolidSpan* prev = nullptr;
        bool prevWalkable = false;
        uint8_t carried = RC_NULL_AREA;
        for (rcSolidSpan* s = hf.spans[i]; s; prev = s, s = s->next)
        {
            const bool walkable = s->area != RC_NULL_AREA;
            if (!walkable && prevWalkable)
            {
                if (std::abs(static_cast<int>(s->smax) - static_cast<int>(prev->smax)) <= walkableClimb)
                    s->area = carried;
                else
                    carried = RC_NULL_AREA;
            }
            else
            {
                carried = s->area;
            }
            prevWalkable = walkable;
        }
    }
    ctx->stopTimer(RC_TIMER_FILTER_LOW_OBSTACLES);
}

void rcFilterLedges(rcContext* ctx, int walkableHeight, int walkableClimb, rcSolidHeightfield& hf)
{
    ctx->startTimer(RC_TIMER_FILTER_BORDER);
    const int w = hf.width;
    const int h = hf.height;
    for (int z = 0; z < h; ++z)
    {
        for (int x = 0; x < w; ++x)
        {
            for (rcSolidSpan* s = hf.spans[x + z * w]; s; s = s->next)
            {
                if (s->area == RC_NULL_AREA)
                    continue;
                const int bot = s->smax;
                const int top = s->next ? s->next->smin : RC_SPAN_MAX_HEIGHT;
                int minh = RC_SPAN_MAX_HEIGHT;
                int lowest = s->smax;
                int highest = s->smax;
                for (int dir = 0; dir < 4; ++dir)
                {
                    const int dx = x + kDirOffsetX[dir];
                    const int dz = z + kDirOffsetZ[dir];
                    if (dx < 0 || dz < 0 || dx >= w || dz >= h)
                    {
                        minh = std::min(minh, -walkableClimb - bot);
                        continue;
                    }
                    const rcSolidSpan* ns = hf.spans[dx + dz * w];
                    int nbot = -walkableClimb;
                    int ntop = ns ? ns->smin : RC_SPAN_MAX_HEIGHT;
                    if (std::min(top, ntop) - std::max(bot, nbot) > walkableHeight)
                        minh = std::min(minh, nbot - bot);
                    for (; ns; ns = ns->next)
                    {
                        nbot = ns->smax;
                        ntop = ns->next ? ns->next->smin : RC_SPAN_MAX_HEIGHT;
                        if (std::min(top, ntop) - std::max(bot, nbot) > walkableHeight)
                        {
                            minh = std::min(minh, nbot - bot);
                            if (std::abs(nbot - bot) <= walkableClimb)
                            {
                                lowest = std::min(lowest, nbot);
                                highest = std::max(highest, nbot);
                            }
                        }
                    }
                }
                if (minh < -walkableClimb || highest - lowest > walkableClimb)
                    s->area = RC_NULL_AREA;
            }
        }
    }
    ctx->stopTimer(RC_TIMER_FILTER_BORDER);
}

void rcFilterLowHeadroomSpans(rcContext* ctx, int walkableHeight, rcSolidHeightfield& hf)
{
    ctx->startTimer(RC_TIMER_FILTER_WALKABLE);
    const int columns = hf.width * hf.height;
    for (int i = 0; i < columns; ++i)
    {
        for (rcSolidSpan* s = hf.spans[i]; s; s = s->next)
        {
            const int top = s->next ? s->next->smin : RC_SPAN_MAX_HEIGHT;
            if (top - static_cast<int>(s->smax) <= walkableHeight)
                s->area = RC_NULL_AREA;
        }
    }
    ctx->stopTimer(RC_TIMER_FILTER_WALKABLE);
}

int rcCountWalkableSpans(const rcSolidHeightfield& hf)
{
    int count = 0;
    const int columns = hf.width * hf.height;
    for (int i = 0; i < columns; ++i)
        for (const rcSolidSpan* s = hf.spans[i]; s; s = s->next)
            if (s->area != RC_NULL_AREA)
                ++count;
    return count;
}

} // namespace Nav
