#include "Modules/AI/Builder/Regions.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Nav
{

namespace
{
struct rcMonotoneSweep
{
    uint16_t rid; // the run's provisional id in the row
    uint16_t id;  // final id chosen for the run
    uint16_t ns;  // spans of the run whose -z neighbour belongs to nei
    uint16_t nei; // the run's single neighbour region below; 0 none yet, 0xFFFF more than one
};

struct rcRegionInfo
{
    int spanCount = 0;
    uint16_t id = 0;
    uint8_t areaType = 0;
    bool remap = false;
    bool visited = false;
    bool overlap = false;
    bool connectsToBorder = false;
    uint16_t ymin = 0xFFFF;
    uint16_t ymax = 0;
    rcIntBuffer connections;
    rcIntBuffer floors;
};

void PaintRect(int minx, int maxx, int minz, int maxz, uint16_t regId, const rcCompactField& chf,
               uint16_t* srcReg)
{
    for (int z = minz; z < maxz; ++z)
    {
        for (int x = minx; x < maxx; ++x)
        {
            const rcCompactFieldCell& c = chf.cells[x + z * chf.width];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i)
                if (chf.areas[i] != RC_NULL_AREA)
                    srcReg[i] = regId;
        }
    }
}

// Region across direction dir of span i, 0 when unlinked.
int RegionAcross(const rcCompactField& chf, const uint16_t* srcReg, int x, int z, int i, int dir)
{
    const rcCompactFieldSpan& s = chf.spans[i];
    if (rcGetCon(s, dir) == RC_NOT_CONNECTED)
        return 0;
    return srcReg[rcLinkedSpan(chf, x, z, s, dir)];
}

bool IsSolidEdge(const rcCompactField& chf, const uint16_t* srcReg, int x, int z, int i, int dir)
{
    return RegionAcross(chf, srcReg, x, z, i, dir) != srcReg[i];
}

void RemoveAdjacentDuplicates(rcIntBuffer& list)
{
    for (int j = 0; j < list.size() && list.size() > 1;)
    {
        const int nj = (j + 1) % list.size();
        if (list[j] == list[nj])
            list.remove(j);
        else
            ++j;
    }
}

bool AddUnique(rcIntBuffer& list, int value)
{
    return list.contains(value) || list.push(value);
}

// Walks the outline of the region of span i, starting with direction dir, collecting the ring of regions
// across it. False only when memory ran out.
bool WalkContour(int x, int z, int i, int dir, const rcCompactField& chf, const uint16_t* srcReg,
                 rcIntBuffer& cont)
{
    const int startDir = dir;
    const int starti = i;
    int curReg = RegionAcross(chf, srcReg, x, z, i, dir);
    if (!cont.push(curReg))
        return false;
    int iter = 0;
    while (++iter < 40000)
    {
        const rcCompactFieldSpan& s = chf.spans[i];
        if (IsSolidEdge(chf, srcReg, x, z, i, dir))
        {
            const int r = RegionAcross(chf, srcReg, x, z, i, dir);
            if (r != curReg)
            {
                curReg = r;
                if (!cont.push(curReg))
                    return false;
            }
            dir = (dir + 1) & 3;
        }
        else
        {
            if (rcGetCon(s, dir) == RC_NOT_CONNECTED)
                return true; // abandoned with what was collected
            const int ni = rcLinkedSpan(chf, x, z, s, dir);
            x += rcGetDirOffsetX(dir);
            z += rcGetDirOffsetZ(dir);
            i = ni;
            dir = (dir + 3) & 3;
        }
        if (starti == i && startDir == dir)
            break;
    }
    if (cont.size() > 1)
        RemoveAdjacentDuplicates(cont);
    return true;
}

bool HasZeroConnection(const rcRegionInfo& reg)
{
    return reg.connections.contains(0);
}

bool CanMergeWithRegion(const rcRegionInfo& a, const rcRegionInfo& b)
{
    if (a.areaType != b.areaType)
        return false;
    int n = 0;
    for (int i = 0; i < a.connections.size(); ++i)
        if (a.connections[i] == b.id)
            ++n;
    if (n > 1)
        return false;
    return !a.floors.contains(b.id);
}

// 1 merged, 0 not mergeable, -1 out of memory.
int MergeRegions(rcRegionInfo& a, rcRegionInfo& b)
{
    const int aid = a.id;
    const int bid = b.id;
    rcIntBuffer acon;
    if (!acon.resize(a.connections.size()))
        return -1;
    for (int i = 0; i < a.connections.size(); ++i)
        acon[i] = a.connections[i];
    rcIntBuffer& bcon = b.connections;

    int insa = -1;
    for (int i = 0; i < acon.size() && insa < 0; ++i)
        if (acon[i] == bid)
            insa = i;
    int insb = -1;
    for (int i = 0; i < bcon.size() && insb < 0; ++i)
        if (bcon[i] == aid)
            insb = i;
    if (insa < 0 || insb < 0)
        return 0;

    a.connections.clear();
    for (int i = 0, ni = acon.size(); i < ni - 1; ++i)
        if (!a.connections.push(acon[(insa + 1 + i) % ni]))
            return -1;
    for (int i = 0, ni = bcon.size(); i < ni - 1; ++i)
        if (!a.connections.push(bcon[(insb + 1 + i) % ni]))
            return -1;
    RemoveAdjacentDuplicates(a.connections);
    for (int j = 0; j < b.floors.size(); ++j)
        if (!AddUnique(a.floors, b.floors[j]))
            return -1;
    a.spanCount += b.spanCount;
    b.spanCount = 0;
    b.connections.clear();
    return 1;
}

void ReplaceNeighbour(rcRegionInfo& reg, int oldId, int newId)
{
    bool changed = false;
    for (int i = 0; i < reg.connections.size(); ++i)
    {
        if (reg.connections[i] == oldId)
        {
            reg.connections[i] = newId;
            changed = true;
        }
    }
    for (int i = 0; i < reg.floors.size(); ++i)
        if (reg.floors[i] == oldId)
            reg.floors[i] = newId;
    if (changed)
        RemoveAdjacentDuplicates(reg.connections);
}

void ReplaceInOrdinaryRegions(rcRegionInfo* regions, int nreg, int oldId, int newId)
{
    for (int j = 0; j < nreg; ++j)
        if (rcIsOrdinaryRegion(regions[j].id))
            ReplaceNeighbour(regions[j], oldId, newId);
}
} // namespace

bool mergeAndFilterRegions(rcContext* ctx, int minRegionArea, int mergeRegionSize, uint16_t& maxRegionId,
                           rcCompactField& chf, uint16_t* srcReg, rcIntBuffer& overlaps)
{
    const int w = chf.width;
    const int h = chf.height;
    const int nreg = maxRegionId + 1;
    rcRegionInfo* regions = rcAllocArray<rcRegionInfo>(static_cast<size_t>(nreg), RC_ALLOC_TEMP);
    if (!regions)
    {
        ctx->log(RC_LOG_ERROR, "mergeAndFilterRegions: Out of memory 'regions' (%d).", nreg);
        return false;
    }
    for (int i = 0; i < nreg; ++i)
    {
        new (&regions[i]) rcRegionInfo();
        regions[i].id = static_cast<uint16_t>(i);
    }
    struct Cleanup
    {
        rcRegionInfo* regions;
        int count;
        ~Cleanup()
        {
            for (int i = 0; i < count; ++i)
                regions[i].~rcRegionInfo();
            rcFreeBlock(regions);
        }
    } cleanup{regions, nreg};
    auto outOfMemory = [ctx]()
    {
        ctx->log(RC_LOG_ERROR, "mergeAndFilterRegions: Out of memory 'connections'.");
        return false;
    };

    // Gather span counts, outline rings and floors.
    for (int z = 0; z < h; ++z)
    {
        for (int x = 0; x < w; ++x)
        {
            const rcCompactFieldCell& c = chf.cells[x + z * w];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i)
            {
                const int r = srcReg[i];
                if (r == 0 || r >= nreg)
                    continue;
                rcRegionInfo& reg = regions[r];
                reg.spanCount++;
                for (int j = static_cast<int>(c.index); j < ni; ++j)
                {
                    if (i == j)
                        continue;
                    const int f = srcReg[j];
                    if (f == 0 || f >= nreg)
                        continue;
                    if (f == r)
                        reg.overlap = true;
                    if (!AddUnique(reg.floors, f))
                        return outOfMemory();
                }
                if (reg.connections.size() > 0)
                    continue;
                reg.areaType = chf.areas[i];
                int ndir = -1;
                for (int dir = 0; dir < 4 && ndir < 0; ++dir)
                    if (IsSolidEdge(chf, srcReg, x, z, i, dir))
                        ndir = dir;
                if (ndir >= 0 && !WalkContour(x, z, i, ndir, chf, srcReg, reg.connections))
                    return outOfMemory();
            }
        }
    }

    // Remove isolated groups smaller than minRegionArea that do not touch a border strip.
    rcIntBuffer stack(32);
    rcIntBuffer trace(32);
    for (int i = 0; i < nreg; ++i)
    {
        rcRegionInfo& reg = regions[i];
        if (!rcIsOrdinaryRegion(reg.id) || reg.spanCount == 0 || reg.visited)
            continue;
        bool connectsToBorder = false;
        int spanCount = 0;
        stack.clear();
        trace.clear();
        reg.visited = true;
        if (!stack.push(i))
            return outOfMemory();
        while (stack.size() > 0)
        {
            const int ri = stack.pop();
            rcRegionInfo& creg = regions[ri];
            spanCount += creg.spanCount;
            if (!trace.push(ri))
                return outOfMemory();
            for (int j = 0; j < creg.connections.size(); ++j)
            {
                const int con = creg.connections[j];
                if (con & RC_BORDER_REG)
                {
                    connectsToBorder = true;
                    continue;
                }
                if (con >= nreg)
                    continue;
                rcRegionInfo& neireg = regions[con];
                if (neireg.visited || !rcIsOrdinaryRegion(neireg.id))
                    continue;
                if (!stack.push(neireg.id))
                    return outOfMemory();
                neireg.visited = true;
            }
        }
        if (spanCount < minRegionArea && !connectsToBorder)
        {
            for (int j = 0; j < trace.size(); ++j)
            {
                regions[trace[j]].spanCount = 0;
                regions[trace[j]].id = 0;
            }
        }
    }

    // Merge small regions into their smallest mergeable neighbour.
    int mergeCount = 0;
    do
    {
        mergeCount = 0;
        for (int i = 0; i < nreg; ++i)
        {
            rcRegionInfo& reg = regions[i];
            if (!rcIsOrdinaryRegion(reg.id) || reg.overlap || reg.spanCount == 0)
                continue;
            if (reg.spanCount > std::max(mergeRegionSize, 1) && HasZeroConnection(reg))
                continue;
            int smallest = 0xFFFFFFF;
            int mergeId = reg.id;
            bool found = false;
            for (int j = 0; j < reg.connections.size(); ++j)
            {
                const int con = reg.connections[j];
                if ((con & RC_BORDER_REG) || con >= nreg)
                    continue;
                rcRegionInfo& mreg = regions[con];
                if (!rcIsOrdinaryRegion(mreg.id) || mreg.overlap)
                    continue;
                if (mreg.spanCount < smallest && CanMergeWithRegion(reg, mreg) &&
                    CanMergeWithRegion(mreg, reg))
                {
                    smallest = mreg.spanCount;
                    mergeId = mreg.id;
                    found = true;
                }
            }
            if (!found)
                continue;
            const int oldId = reg.id;
            rcRegionInfo& target = regions[mergeId];
            const int merged = MergeRegions(target, reg);
            if (merged < 0)
                return outOfMemory();
            if (merged > 0)
            {
                for (int j = 0; j < nreg; ++j)
                {
                    if (!rcIsOrdinaryRegion(regions[j].id))
                        continue;
                    if (regions[j].id == oldId)
                        regions[j].id = static_cast<uint16_t>(mergeId);
                    ReplaceNeighbour(regions[j], oldId, mergeId);
                }
                ++mergeCount;
            }
            else if (reg.spanCount == 1 && HasZeroConnection(reg))
            {
                reg.connections.clear();
                reg.spanCount = 0;
                reg.id = 0;
                reg.areaType = 0;
                ReplaceInOrdinaryRegions(regions, nreg, oldId, 0);
            }
        }
    } while (mergeCount > 0);

    // Compact the ids in the order of their first old id.
    for (int i = 0; i < nreg; ++i)
        regions[i].remap = rcIsOrdinaryRegion(regions[i].id);
    int regIdGen = 0;
    for (int i = 0; i < nreg; ++i)
    {
        if (!regions[i].remap)
            continue;
        const uint16_t oldId = regions[i].id;
        const uint16_t newId = static_cast<uint16_t>(++regIdGen);
        for (int j = i; j < nreg; ++j)
        {
            if (regions[j].id == oldId)
            {
                regions[j].id = newId;
                regions[j].remap = false;
            }
        }
    }
    maxRegionId = static_cast<uint16_t>(regIdGen);

    for (int i = 0; i < chf.spanCount; ++i)
        if ((srcReg[i] & RC_BORDER_REG) == 0 && srcReg[i] < nreg)
            srcReg[i] = regions[srcReg[i]].id;
    for (int i = 0; i < nreg; ++i)
        if (regions[i].overlap && !overlaps.push(regions[i].id))
            return outOfMemory();
    return true;
}

bool rcBuildRegionsMonotone(rcContext* ctx, rcCompactField& chf, int borderSize, int minRegionArea)
{
    ctx->startTimer(RC_TIMER_BUILD_REGIONS);
    const int w = chf.width;
    const int h = chf.height;

    uint16_t* srcReg = rcAllocArray<uint16_t>(static_cast<size_t>(chf.spanCount), RC_ALLOC_TEMP);
    if (!srcReg)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildRegionsMonotone: Out of memory 'src' (%d).", chf.spanCount);
        return false;
    }
    std::memset(srcReg, 0, sizeof(uint16_t) * static_cast<size_t>(chf.spanCount));

    // A row can hold more runs than the grid is wide when cells hold several spans: room for every span
    // of the fullest row, and never less than max(width, height).
    int nsweeps = std::max(w, h);
    for (int z = 0; z < h; ++z)
    {
        int rowSpans = 1;
        for (int x = 0; x < w; ++x)
            rowSpans += static_cast<int>(chf.cells[x + z * w].count);
        nsweeps = std::max(nsweeps, rowSpans);
    }
    rcMonotoneSweep* sweeps = rcAllocArray<rcMonotoneSweep>(static_cast<size_t>(nsweeps), RC_ALLOC_TEMP);
    if (!sweeps)
    {
        ctx->log(RC_LOG_ERROR, "rcBuildRegionsMonotone: Out of memory 'sweeps' (%d).", std::max(w, h));
        rcFreeBlock(srcReg);
        return false;
    }
    auto fail = [&]()
    {
        rcFreeBlock(sweeps);
        rcFreeBlock(srcReg);
        return false;
    };

    int nextId = 1;
    if (borderSize > 0)
    {
        const int bw = std::min(w, borderSize);
        const int bh = std::min(h, borderSize);
        PaintRect(0, bw, 0, h, 1 | RC_BORDER_REG, chf, srcReg);
        PaintRect(w - bw, w, 0, h, 2 | RC_BORDER_REG, chf, srcReg);
        PaintRect(0, w, 0, bh, 3 | RC_BORDER_REG, chf, srcReg);
        PaintRect(0, w, h - bh, h, 4 | RC_BORDER_REG, chf, srcReg);
        chf.borderSize = borderSize;
        nextId = 5;
    }

    rcIntBuffer prev(256);
    for (int z = borderSize; z < h - borderSize; ++z)
    {
        if (!prev.resize(nextId + 1))
        {
            ctx->log(RC_LOG_ERROR, "rcBuildRegionsMonotone: Out of memory 'prev' (%d).", nextId + 1);
            return fail();
        }
        std::memset(prev.data(), 0, sizeof(int) * static_cast<size_t>(nextId + 1));
        int runCount = 1;

        for (int x = borderSize; x < w - borderSize; ++x)
        {
            const rcCompactFieldCell& c = chf.cells[x + z * w];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i)
            {
                const rcCompactFieldSpan& s = chf.spans[i];
                if (chf.areas[i] == RC_NULL_AREA)
                    continue;
                int r = 0;
                if (rcGetCon(s, 0) != RC_NOT_CONNECTED)
                {
                    const int ai = rcLinkedSpan(chf, x, z, s, 0);
                    if (srcReg[ai] != 0 && (srcReg[ai] & RC_BORDER_REG) == 0 && chf.areas[i] == chf.areas[ai])
                        r = srcReg[ai];
                }
                if (r == 0)
                {
                    if (runCount > RC_MAX_REGION_ID)
                    {
                        ctx->log(RC_LOG_ERROR, "rcBuildRegionsMonotone: Too many regions (max: %d).",
                                 RC_MAX_REGION_ID);
                        return fail();
                    }
                    r = runCount++;
                    sweeps[r].rid = static_cast<uint16_t>(r);
                    sweeps[r].ns = 0;
                    sweeps[r].nei = 0;
                }
                if (rcGetCon(s, 3) != RC_NOT_CONNECTED)
                {
                    const int ai = rcLinkedSpan(chf, x, z, s, 3);
                    const int n = srcReg[ai];
                    if (rcIsOrdinaryRegion(n) && chf.areas[i] == chf.areas[ai])
                    {
                        if (sweeps[r].nei == 0 || sweeps[r].nei == n)
                        {
                            sweeps[r].nei = static_cast<uint16_t>(n);
                            sweeps[r].ns++;
                            prev[n]++;
                        }
                        else
                        {
                            sweeps[r].nei = 0xFFFF;
                        }
                    }
                }
                srcReg[i] = static_cast<uint16_t>(r);
            }
        }

        for (int r = 1; r < runCount; ++r)
        {
            const int nei = sweeps[r].nei;
            if (nei != 0 && nei != 0xFFFF && prev[nei] == sweeps[r].ns)
            {
                sweeps[r].id = static_cast<uint16_t>(nei);
            }
            else
            {
                if (nextId > RC_MAX_REGION_ID)
                {
                    ctx->log(RC_LOG_ERROR, "rcBuildRegionsMonotone: Too many regions (max: %d).",
                             RC_MAX_REGION_ID);
                    return fail();
                }
                sweeps[r].id = static_cast<uint16_t>(nextId++);
            }
        }

        for (int x = borderSize; x < w - borderSize; ++x)
        {
            const rcCompactFieldCell& c = chf.cells[x + z * w];
            for (int i = static_cast<int>(c.index), ni = static_cast<int>(c.index + c.count); i < ni; ++i)
                if (srcReg[i] > 0 && srcReg[i] < runCount)
                    srcReg[i] = sweeps[srcReg[i]].id;
        }
    }

    ctx->startTimer(RC_TIMER_BUILD_REGIONS_FILTER);
    uint16_t maxRegions = static_cast<uint16_t>(nextId);
    rcIntBuffer overlaps;
    if (!mergeAndFilterRegions(ctx, minRegionArea, 1, maxRegions, chf, srcReg, overlaps))
        return fail();
    ctx->stopTimer(RC_TIMER_BUILD_REGIONS_FILTER);

    chf.maxRegions = maxRegions;
    for (int i = 0; i < chf.spanCount; ++i)
        chf.spans[i].reg = srcReg[i];
    rcFreeBlock(sweeps);
    rcFreeBlock(srcReg);
    ctx->stopTimer(RC_TIMER_BUILD_REGIONS);
    return true;
}

} // namespace Nav
