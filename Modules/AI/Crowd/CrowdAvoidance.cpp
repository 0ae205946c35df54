#include "Modules/AI/Crowd/CrowdAvoidance.h"

#include "Modules/AI/NavMesh/ObstacleShapeGeometry.h"

#include <algorithm>
#include <cmath>

namespace Nav
{

namespace
{
inline float Cross2(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}

float SegmentDistanceSqr(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f d = b - a;
    const float len = SqrMagnitude(d);
    float t = len > 0.0f ? Dot(p - a, d) / len : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return SqrMagnitude(a + d * t - p);
}

// The overlap rule: an interval already entered counts as a hit soon, the sooner the deeper.
inline float OverlapTime(float t0, float t1)
{
    return (t0 < 0.0f && t1 > 0.0f) ? -2.0f * t0 / t1 : t0;
}

bool SweepCircle(const Vector2f& s, const Vector2f& vab, float radius, float& t0, float& t1)
{
    const float a = SqrMagnitude(vab);
    if (a < 0.0001f)
        return false;
    const float b = Dot(vab, s);
    const float disc = b * b - a * (SqrMagnitude(s) - radius * radius);
    if (disc < 0.0f)
        return false;
    const float root = std::sqrt(disc);
    t0 = (b - root) / a;
    t1 = (b + root) / a;
    return true;
}
} // namespace

// ---- neighbour grid ----

void NeighbourGrid::Create(int poolSize)
{
    poolSize = std::max(poolSize, 0);
    m_Pool.assign((size_t)poolSize, Item{0, -1, 0, 0});
    int p = 1;
    while (p < poolSize)
        p <<= 1;
    m_Buckets.assign((size_t)std::max(4, p / 2), -1);
    Clear();
}

void NeighbourGrid::Clear()
{
    std::fill(m_Buckets.begin(), m_Buckets.end(), -1);
    m_Count = 0;
    m_Full = false;
    m_MinX = m_MinY = 65535;
    m_MaxX = m_MaxY = -65535;
}

int32_t NeighbourGrid::Bucket(int x, int y) const
{
    const uint32_t h = ((uint32_t)x * 73856093u) ^ ((uint32_t)y * 19349663u);
    return (int32_t)(h & (uint32_t)(m_Buckets.size() - 1));
}

void NeighbourGrid::AddItem(CrowdHandle id, float minX, float minZ, float maxX, float maxZ)
{
    if (m_Full || m_Buckets.empty())
        return;
    const int x0 = (int)std::floor(minX * m_InvCellX), x1 = (int)std::floor(maxX * m_InvCellX);
    const int y0 = (int)std::floor(minZ * m_InvCellZ), y1 = (int)std::floor(maxZ * m_InvCellZ);
    m_MinX = std::min(m_MinX, x0);
    m_MinY = std::min(m_MinY, y0);
    m_MaxX = std::max(m_MaxX, x1);
    m_MaxY = std::max(m_MaxY, y1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            if (m_Count >= (int)m_Pool.size())
            {
                m_Full = true;
                return;
            }
            const int32_t b = Bucket(x, y);
            Item& item = m_Pool[(size_t)m_Count];
            item.id = id;
            item.x = (int16_t)x;
            item.y = (int16_t)y;
            item.next = m_Buckets[(size_t)b];
            m_Buckets[(size_t)b] = m_Count++;
        }
}

void NeighbourGrid::AppendCell(int x, int y, CrowdHandle* out, int& n, int maxCount, bool unique) const
{
    for (int32_t i = m_Buckets[(size_t)Bucket(x, y)]; i != -1 && n < maxCount; i = m_Pool[(size_t)i].next)
    {
        const Item& item = m_Pool[(size_t)i];
        if (item.x != (int16_t)x || item.y != (int16_t)y)
            continue;
        if (unique && std::find(out, out + n, item.id) != out + n)
            continue;
        out[n++] = item.id;
    }
}

int NeighbourGrid::QueryItems(float minX, float minZ, float maxX, float maxZ, CrowdHandle* out,
                              int maxCount) const
{
    if (m_Buckets.empty() || maxCount <= 0)
        return 0;
    const int x0 = std::max((int)std::floor(minX * m_InvCellX), m_MinX);
    const int x1 = std::min((int)std::floor(maxX * m_InvCellX), m_MaxX);
    const int y0 = std::max((int)std::floor(minZ * m_InvCellZ), m_MinY);
    const int y1 = std::min((int)std::floor(maxZ * m_InvCellZ), m_MaxY);
    if (x0 > x1 || y0 > y1)
        return 0;
    int n = 0;
    if (x0 == x1 && y0 == y1)
    {
        AppendCell(x0, y0, out, n, maxCount, false);
        return n;
    }
    // A square spiral around the centre cell: the nearest items come first when the output fills up.
    const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const int s = std::max((x1 - x0 + 1) | 1, (y1 - y0 + 1) | 1);
    int dx = 0, dy = 0, sx = 0, sy = -1;
    for (int k = 0; k < s * s && n < maxCount; ++k)
    {
        const int x = cx + dx, y = cy + dy;
        if (x >= x0 && x <= x1 && y >= y0 && y <= y1)
            AppendCell(x, y, out, n, maxCount, true);
        if (dx == dy || (dx < 0 && dx == -dy) || (dx > 0 && dx == 1 - dy))
        {
            const int t = sx;
            sx = -sy;
            sy = t;
        }
        dx += sx;
        dy += sy;
    }
    return n;
}

// ---- sampler ----

void AvoidanceSampler::Reset(const Quaternionf& frameRotation, const Vector3f& framePosition, float radius,
                             float height)
{
    m_Rotation = frameRotation;
    m_Position = framePosition;
    m_Radius = radius;
    m_Height = height;
    m_CircleCount = m_SegmentCount = m_HullCount = 0;
}

Vector3f AvoidanceSampler::LocalPoint3(const Vector3f& p) const
{
    return Conjugate(m_Rotation) * (p - m_Position);
}

Vector3f AvoidanceSampler::LocalVector3(const Vector3f& v) const
{
    return Conjugate(m_Rotation) * v;
}

Vector2f AvoidanceSampler::LocalPoint(const Vector3f& p) const
{
    const Vector3f l = LocalPoint3(p);
    return Vector2f(l.x, l.z);
}

Vector2f AvoidanceSampler::LocalVector(const Vector3f& v) const
{
    const Vector3f l = LocalVector3(v);
    return Vector2f(l.x, l.z);
}

void AvoidanceSampler::AddLocalCircle(const Vector2f& position, const Vector2f& velocity, float radius,
                                      float weight)
{
    if (m_CircleCount >= kSamplerMaxEntries)
        return;
    m_Circles[m_CircleCount++] = Circle{position, velocity, radius, weight};
}

void AvoidanceSampler::AddHull(const Vector2f& a, const Vector2f& b, const Vector2f& velocity, float radius,
                               float weight)
{
    if (m_HullCount >= kSamplerMaxEntries)
        return;
    Hull& h = m_Hulls[m_HullCount++];
    h = Hull{};
    h.start = a;
    h.end = b;
    h.velocity = velocity;
    h.radius = radius;
    h.weight = weight;
}

void AvoidanceSampler::AddCircle(const Vector3f& position, const Vector3f& velocity, float radius,
                                 float weight)
{
    AddLocalCircle(LocalPoint(position), LocalVector(velocity), radius + m_Radius, weight);
}

void AvoidanceSampler::AddSegment(const Vector3f& start, const Vector3f& end)
{
    if (m_SegmentCount >= kSamplerMaxEntries)
        return;
    Vector2f a = LocalPoint(start), b = LocalPoint(end);
    const float len = Magnitude(b - a);
    const Vector2f d = len < 1e-5f ? Vector2f::zero : (b - a) / len;
    const Vector2f n(-d.y, d.x);
    if (SegmentDistanceSqr(Vector2f::zero, a, b) < 0.0025f)
    {
        // Too close: move the wall to lie 0.025 away on the side n points to.
        const float c = Cross2(d, b);
        const float push = std::max(0.025f - c, 0.0f);
        a = a + n * push;
        b = b + n * push;
    }
    else if (Cross2(Vector2f::zero - a, b - a) < 0.0f)
        return; // the member is outside the polygon whose wall it is
    m_Segments[m_SegmentCount++] = Segment{a, b, 0.5f};
}

void AvoidanceSampler::AddCapsuleObstacle(const Vector3f& centre, const Vector3f& size, const Vector3f&,
                                          const Vector3f& axisY, const Vector3f&, const Vector3f& velocity)
{
    Vector2f centres[2];
    float radius = 0.0f;
    const int n =
        CalcCapsuleSlice(centres, radius, LocalPoint3(centre), size, LocalVector3(axisY), 0.0f, m_Height);
    if (n <= 0)
        return;
    const Vector2f v = LocalVector(velocity);
    for (int i = 0; i < n; ++i)
        AddLocalCircle(centres[i], v, radius + m_Radius, 1.0f);
    if (n == 2)
        AddHull(centres[0], centres[1], v, radius + m_Radius, 1.0f);
}

void AvoidanceSampler::AddBoxObstacle(const Vector3f& centre, const Vector3f& size, const Vector3f& axisX,
                                      const Vector3f& axisY, const Vector3f& axisZ, const Vector3f& velocity)
{
    Vector3f corners[8];
    CalcBoxCorners(corners, LocalPoint3(centre), size, LocalVector3(axisX), LocalVector3(axisY),
                   LocalVector3(axisZ));
    float segments[8 * 4];
    Vector2f vertices[8];
    const int n = CalcBoxSliceOutline(segments, vertices, corners, 0.0f, m_Height, m_Radius);
    if (n <= 0)
        return;
    bool facing[8];
    for (int i = 0; i < n; ++i)
    {
        const Vector2f& a = vertices[i];
        const Vector2f& b = vertices[(i + 1) % n];
        const Vector2f ma(segments[4 * i], segments[4 * i + 1]), mb(segments[4 * i + 2], segments[4 * i + 3]);
        facing[i] =
            Cross2(Vector2f::zero - a, b - a) <= 0.0f || SegmentDistanceSqr(Vector2f::zero, ma, mb) < 0.0025f;
    }
    const Vector2f v = LocalVector(velocity);
    for (int j = 0; j < n; ++j)
    {
        const int i = (j + n - 1) % n;
        if (facing[i])
            AddHull(vertices[i], vertices[j], v, m_Radius, 1.0f);
        if (facing[i] || facing[j])
            AddLocalCircle(vertices[j], v, m_Radius, 1.0f);
    }
}

float AvoidanceSampler::Score(const Vector2f& vc, const Vector2f& v, const Vector2f& dv,
                              const AvoidanceParams& params, float vmax, float horizon) const
{
    float tmin = horizon;
    for (int i = 0; i < m_CircleCount; ++i)
    {
        const Circle& c = m_Circles[i];
        const Vector2f vab = vc - (c.velocity * c.weight + v * (1.0f - c.weight));
        float t0, t1;
        if (!SweepCircle(c.position, vab, c.radius, t0, t1))
            continue;
        t0 = OverlapTime(t0, t1);
        if (t0 >= 0.0f && t0 < tmin)
            tmin = t0;
    }
    for (int i = 0; i < m_HullCount; ++i)
    {
        const Hull& h = m_Hulls[i];
        const Vector2f vab = vc - (h.velocity * h.weight + v * (1.0f - h.weight));
        float t0, t1;
        if (h.halfLength < 1e-6f)
        {
            if (!SweepCircle(h.centre, vab, h.radius, t0, t1))
                continue;
        }
        else
        {
            float lo = -INFINITY, hi = INFINITY;
            bool limited = false;
            const float rates[2] = {Dot(h.direction, vab), Cross2(h.direction, vab)};
            const float offsets[2] = {Dot(h.direction, h.centre), Cross2(h.direction, h.centre)};
            const float widths[2] = {h.halfLength, h.radius};
            for (int k = 0; k < 2; ++k)
            {
                if (std::fabs(rates[k]) <= 1e-6f)
                    continue;
                limited = true;
                float a = (offsets[k] - widths[k]) / rates[k], b = (offsets[k] + widths[k]) / rates[k];
                if (a > b)
                    std::swap(a, b);
                lo = std::max(lo, a);
                hi = std::min(hi, b);
            }
            if (!limited || lo > hi)
                continue;
            t0 = lo;
            t1 = hi;
        }
        t0 = OverlapTime(t0, t1);
        const Vector2f seg = h.end - h.start;
        const float segLen = SqrMagnitude(seg);
        const float u = segLen > 0.0f ? std::clamp(Dot(vab * t0 - h.start, seg) / segLen, 0.0f, 1.0f) : 0.0f;
        t0 *= (1.0f - 2.0f * u) * (1.0f - 2.0f * u) * 0.5f + 0.5f;
        if (t0 >= 0.0f && t0 < tmin)
            tmin = t0;
    }
    for (int i = 0; i < m_SegmentCount; ++i)
    {
        const Segment& s = m_Segments[i];
        const Vector2f d = s.end - s.start;
        const float denom = Cross2(vc, d);
        if (std::fabs(denom) < 1e-6f)
            continue;
        const float t = Cross2(s.start, d) / denom;
        const float along = Cross2(s.start, vc) / denom;
        if (t < 0.0f || along < 0.0f || along > 1.0f)
            continue;
        tmin = std::min(tmin, t / s.weight);
    }
    const float invVmax = 1.0f / vmax;
    return params.weightDesiredVelocity * Magnitude(vc - dv) * invVmax +
           params.weightCurrentVelocity * Magnitude(vc - v) * invVmax +
           params.weightTimeOfImpact / (tmin / horizon + 0.1f);
}

int AvoidanceSampler::SampleVelocityRings(Vector3f& result, const Vector3f& velocity,
                                          const Vector3f& desiredVelocity, const AvoidanceParams& params,
                                          float vmax, float horizon)
{
    if (horizon < 1e-5f || (m_CircleCount == 0 && m_SegmentCount == 0))
    {
        result = desiredVelocity;
        return 0;
    }
    result = Vector3f::zero;
    if (vmax < 1e-5f)
        return 0;
    for (int i = 0; i < m_HullCount; ++i)
    {
        Hull& h = m_Hulls[i];
        h.centre = (h.start + h.end) * 0.5f;
        const float len = Magnitude(h.end - h.start);
        h.direction = len < 1e-6f ? Vector2f::zero : (h.end - h.start) / len;
        h.halfLength = len < 1e-6f ? 0.0f : len * 0.5f;
    }
    const Vector2f dv = LocalVector(desiredVelocity), v = LocalVector(velocity);

    constexpr float kTwoPi = 6.28318530717958647692f;
    const int rings = std::clamp((int)params.rings, 1, 3);
    const int divisions = std::clamp((int)params.divisions, 1, 7);
    const float da = kTwoPi / (float)divisions;
    const float base = std::atan2(dv.y, dv.x);
    Vector2f pattern[1 + 3 * 7];
    int npat = 0;
    pattern[npat++] = Vector2f::zero;
    for (int i = 0; i < rings; ++i)
    {
        const float r = (float)(rings - i) / (float)rings;
        const float a0 = base + 0.5f * da * (float)(i & 1);
        for (int j = 0; j < divisions; ++j)
        {
            const float a = a0 + da * (float)j;
            pattern[npat++] = Vector2f(std::cos(a) * r, std::sin(a) * r);
        }
    }

    float cr = (1.0f - params.velocityBias) * vmax;
    Vector2f c(params.velocityBias * dv.x + 0.04f * dv.y, params.velocityBias * dv.y - 0.04f * dv.x);
    int scored = 0;
    for (int level = 0; level < params.depth; ++level)
    {
        Vector2f best = c;
        float bestPenalty = INFINITY;
        for (int j = 0; j < npat; ++j)
        {
            const Vector2f candidate = (level == 0 && j == 0) ? dv : c + pattern[j] * cr;
            if (Magnitude(candidate) > vmax + 0.001f)
                continue;
            const float penalty = Score(candidate, v, dv, params, vmax, horizon);
            ++scored;
            if (penalty < bestPenalty)
            {
                bestPenalty = penalty;
                best = candidate;
            }
        }
        c = best;
        cr *= 0.5f;
    }
    result = m_Rotation * Vector3f(c.x, 0.0f, c.y);
    return scored;
}

} // namespace Nav
