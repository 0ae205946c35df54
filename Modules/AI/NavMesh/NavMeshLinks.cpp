// Links across tile borders: edge height profiles of border polygons are matched against the polygons of
// the neighbouring tile that face them.
#include <algorithm>
#include <cmath>

#include "Modules/AI/NavMesh/NavMesh.h"
#include "Modules/AI/NavMesh/NavMeshGeometry.h"

namespace Nav
{
namespace
{
constexpr int kMaxProfilePoints = 16;
constexpr int kMaxEdgeDetailPoints = 62;
constexpr int kMaxConnectingPolys = 4;

struct ProfilePoint
{
    float u, h; // coordinate along the border, height
};

// Border-plane projection of a profile, first coordinate ascending.
int ProjectProfile(const Vector3f* points, int count, int side, ProfilePoint* out)
{
    const bool alongX = (side == 2 || side == 6);
    for (int i = 0; i < count; ++i)
        out[i] = ProfilePoint{alongX ? points[i].x : points[i].z, points[i].y};
    if (count > 1 && out[0].u > out[count - 1].u)
        std::reverse(out, out + count);
    return count;
}

inline float HeightAt(const ProfilePoint& a, const ProfilePoint& b, float u)
{
    const float d = b.u - a.u;
    if (d == 0.0f)
        return a.h;
    return a.h + (b.h - a.h) * ((u - a.u) / d);
}

bool ProfilesConnect(const ProfilePoint* a, int na, const ProfilePoint* b, int nb, float tolerance)
{
    const float tol2 = tolerance * tolerance;
    for (int i = 0; i + 1 < na; ++i)
        for (int j = 0; j + 1 < nb; ++j)
        {
            const float start = std::max(a[i].u, b[j].u) + 0.01f;
            const float end = std::min(a[i + 1].u, b[j + 1].u) - 0.01f;
            if (start > end)
                continue;
            const float d0 = HeightAt(b[j], b[j + 1], start) - HeightAt(a[i], a[i + 1], start);
            const float d1 = HeightAt(b[j], b[j + 1], end) - HeightAt(a[i], a[i + 1], end);
            if (d0 * d1 < 0.0f || d0 * d0 <= tol2 || d1 * d1 <= tol2)
                return true;
        }
    return false;
}
} // namespace

int NavMesh::GetEdgeProfile(const NavMeshTile& tile, int poly, int edge, Vector3f* points,
                            int maxPoints) const
{
    const NavMeshPoly& p = tile.polys[poly];
    const Vector3f& v0 = tile.verts[p.verts[edge]];
    const Vector3f& v1 = tile.verts[p.verts[(edge + 1) % p.vertCount]];
    const NavMeshPolyDetail& d = tile.detailMeshes[poly];
    struct OnEdge
    {
        float t;
        Vector3f p;
    } found[kMaxEdgeDetailPoints];
    int count = 0;
    if (d.vertCount > 0)
    {
        const float ex = v1.x - v0.x, ez = v1.z - v0.z;
        if (ex * ex + ez * ez < 0.0001f)
            return 0;
        for (int i = 0; i < d.vertCount && count < kMaxEdgeDetailPoints; ++i)
        {
            const Vector3f& dv = tile.detailVerts[d.vertBase + i];
            float t;
            const float dist = PointSegmentDistSqXZ(t, dv, v0, v1);
            if (t >= 0.0001f && t <= 0.9999f && dist <= 0.0001f)
                found[count++] = OnEdge{t, dv};
        }
        std::stable_sort(found, found + count, [](const OnEdge& a, const OnEdge& b) { return a.t < b.t; });
    }
    Vector3f all[kMaxEdgeDetailPoints + 2];
    int n = 0;
    all[n++] = v0;
    for (int i = 0; i < count; ++i)
        all[n++] = found[i].p;
    all[n++] = v1;
    while (n > maxPoints)
    {
        int best = 1;
        float bestDist = HUGE_VALF;
        for (int i = 1; i + 1 < n; ++i)
        {
            float t;
            const float dist = PointSegmentDistSq(t, all[i], all[i - 1], all[i + 1]);
            if (dist < bestDist)
            {
                bestDist = dist;
                best = i;
            }
        }
        std::copy(all + best + 1, all + n, all + best);
        --n;
    }
    std::copy(all, all + n, points);
    return n;
}

int NavMesh::FindConnectingPolys(const Vector3f* profile, int profileCount, const NavMeshTile& target,
                                 int targetIndex, int side, NavMeshPolyRef* refs, float* ranges,
                                 int maxCount) const
{
    if (profileCount < 2 || target.header == nullptr)
        return 0;
    ProfilePoint a[kMaxProfilePoints];
    const int na = ProjectProfile(profile, profileCount, side, a);
    const bool alongX = (side == 2 || side == 6);
    const float border = alongX ? profile[0].z : profile[0].x;
    const float tolerance =
        GetSurface(target.surfaceID) ? GetSurface(target.surfaceID)->settings.cellSize : 0.0f;
    const NavMeshPolyRef base = EncodeTileRef(target.salt, (uint32_t)targetIndex);
    const uint16_t portal = (uint16_t)(kNavMeshExtLink | side);

    int found = 0;
    for (int i = 0; i < target.header->polyCount; ++i)
    {
        const NavMeshPoly& poly = target.polys[i];
        for (int j = 0; j < poly.vertCount; ++j)
        {
            if (poly.neis[j] != portal)
                continue;
            const Vector3f& bv = target.verts[poly.verts[j]];
            if (std::fabs((alongX ? bv.z : bv.x) - border) > 0.01f)
                continue;
            Vector3f points[kMaxProfilePoints];
            const int nb = GetEdgeProfile(target, i, j, points, kMaxProfilePoints);
            ProfilePoint b[kMaxProfilePoints];
            ProjectProfile(points, nb, side, b);
            if (nb < 2 || !ProfilesConnect(a, na, b, nb, tolerance))
                continue;
            if (found < maxCount)
            {
                refs[found] = base | (uint32_t)i;
                ranges[found * 2 + 0] = std::max(a[0].u, b[0].u);
                ranges[found * 2 + 1] = std::min(a[na - 1].u, b[nb - 1].u);
                ++found;
            }
            break;
        }
    }
    return found;
}

void NavMesh::ConnectExtLinks(int32_t tileIndex, int32_t targetIndex, int side)
{
    if (m_Tiles[tileIndex].surfaceID != m_Tiles[targetIndex].surfaceID)
        return;
    const int32_t polyCount = m_Tiles[tileIndex].header->polyCount;
    for (int32_t i = 0; i < polyCount; ++i)
    {
        const NavMeshTile& tile = m_Tiles[tileIndex];
        const NavMeshPoly& poly = tile.polys[i];
        for (int j = 0; j < poly.vertCount; ++j)
        {
            const uint16_t nei = poly.neis[j];
            if ((nei & kNavMeshExtLink) == 0)
                continue;
            const int edgeSide = nei & 0xFF;
            if (side != -1 && edgeSide != side)
                continue;
            Vector3f profile[kMaxProfilePoints];
            const int np = GetEdgeProfile(tile, i, j, profile, kMaxProfilePoints);
            NavMeshPolyRef refs[kMaxConnectingPolys];
            float ranges[kMaxConnectingPolys * 2];
            const int found = FindConnectingPolys(profile, np, m_Tiles[targetIndex], targetIndex,
                                                  (edgeSide + 4) & 7, refs, ranges, kMaxConnectingPolys);
            const Vector3f v0 = tile.verts[poly.verts[j]];
            const Vector3f v1 = tile.verts[poly.verts[(j + 1) % poly.vertCount]];
            const bool alongZ = (edgeSide == 0 || edgeSide == 4);
            for (int k = 0; k < found; ++k)
            {
                const int32_t l = AllocLink();
                NavMeshPolyLink& link = m_Links[l];
                link.ref = refs[k];
                link.edge = (uint8_t)j;
                link.side = (uint8_t)edgeSide;
                const float e0 = alongZ ? v0.z : v0.x, e1 = alongZ ? v1.z : v1.x;
                const float den = e1 - e0;
                float tmin = den != 0.0f ? (ranges[k * 2 + 0] - e0) / den : 0.0f;
                float tmax = den != 0.0f ? (ranges[k * 2 + 1] - e0) / den : 1.0f;
                if (tmin > tmax)
                    std::swap(tmin, tmax);
                tmin = std::clamp(tmin, 0.0f, 1.0f);
                tmax = std::clamp(tmax, 0.0f, 1.0f);
                link.bmin = (uint8_t)(tmin * 255.0f);
                link.bmax = (uint8_t)(tmax * 255.0f);
                int32_t& head = m_Tiles[tileIndex].linkHeads[i];
                link.next = head;
                head = l;
            }
        }
    }
}

} // namespace Nav
