#include "Runtime/Graphics/Sprites/OutlineGenerator.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <queue>
#include <unordered_map>
#include "Runtime/Graphics/Sprites/Tess2.h"

// BitGrid

void BitGrid::Resize(int32_t width, int32_t height)
{
    m_Width = std::max(width, 0);
    m_Height = std::max(height, 0);
    m_Bits.assign((static_cast<size_t>(m_Width) * m_Height + 63) / 64, 0);
}

bool BitGrid::Test(int32_t x, int32_t y) const
{
    if (!Inside(x, y))
        return false;
    const size_t i = IndexOf(x, y);
    return ((m_Bits[i >> 6] >> (i & 63)) & 1u) != 0;
}

void BitGrid::Set(int32_t x, int32_t y)
{
    if (Inside(x, y))
    {
        const size_t i = IndexOf(x, y);
        m_Bits[i >> 6] |= uint64_t(1) << (i & 63);
    }
}

void BitGrid::Toggle(int32_t x, int32_t y)
{
    if (Inside(x, y))
    {
        const size_t i = IndexOf(x, y);
        m_Bits[i >> 6] ^= uint64_t(1) << (i & 63);
    }
}

void BitGrid::Clear(int32_t x, int32_t y)
{
    if (Inside(x, y))
    {
        const size_t i = IndexOf(x, y);
        m_Bits[i >> 6] &= ~(uint64_t(1) << (i & 63));
    }
}

bool BitGrid::FindFirst(int32_t& x, int32_t& y) const
{
    for (size_t word = 0; word < m_Bits.size(); ++word)
    {
        if (m_Bits[word] == 0)
            continue;
        int bit = 0;
        while (((m_Bits[word] >> bit) & 1u) == 0)
            ++bit;
        const size_t i = word * 64 + bit;
        x = static_cast<int32_t>(i % m_Width);
        y = static_cast<int32_t>(i / m_Width);
        return true;
    }
    return false;
}

namespace
{
struct Corner
{
    int32_t x;
    int32_t y;
    bool operator==(const Corner& other) const { return x == other.x && y == other.y; }
};

const int32_t kDirections[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};

int Sign(int32_t v)
{
    return (v > 0) - (v < 0);
}

// The direction tested first when walking on from `current` having come from `previous`: the one after
// the direction back to `previous`, turning the same way as the table. -1 when the two are equal.
int FirstDirection(int32_t previousX, int32_t previousY, int32_t currentX, int32_t currentY)
{
    const int sx = Sign(previousX - currentX);
    const int sy = Sign(previousY - currentY);
    if (sx < 0)
        return sy > 0 ? 0 : sy == 0 ? 1 : 2;
    if (sx == 0)
        return sy > 0 ? 7 : sy < 0 ? 3 : -1;
    return sy > 0 ? 6 : sy == 0 ? 5 : 4;
}

// The next corner of a boundary walk: the first neighbour of `current`, turning from `previous`, whose state
// in `grid` is `wanted`.
bool NextBoundaryCorner(const BitGrid& grid, bool wanted, const Corner& previous, const Corner& current,
                        Corner& next)
{
    const int first = FirstDirection(previous.x, previous.y, current.x, current.y);
    if (first < 0)
        return false;
    for (int k = 0; k < 8; ++k)
    {
        const int d = (first + k) & 7;
        const Corner candidate{current.x + kDirections[d][0], current.y + kDirections[d][1]};
        if (grid.Test(candidate.x, candidate.y) == wanted)
        {
            next = candidate;
            return true;
        }
    }
    return false;
}

float Cross(float ax, float ay, float bx, float by)
{
    return ax * by - ay * bx;
}

// Normalises (x, y); vectors shorter than 0.00001 become zero.
void Normalise(float& x, float& y)
{
    const float length = std::sqrt(x * x + y * y);
    if (length < 0.00001f)
    {
        x = 0.0f;
        y = 0.0f;
        return;
    }
    x /= length;
    y /= length;
}

// Distance from p to the segment a-b (to its nearer end beyond the ends).
float DistanceToSegment(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax;
    const float dy = by - ay;
    const float lengthSquared = dx * dx + dy * dy;
    float t = 0.0f;
    if (lengthSquared > 0.0f)
        t = std::clamp(((px - ax) * dx + (py - ay) * dy) / lengthSquared, 0.0f, 1.0f);
    const float cx = ax + t * dx - px;
    const float cy = ay + t * dy - py;
    return std::sqrt(cx * cx + cy * cy);
}

// Whether a and b are at most `ulps` representable floats apart.
bool WithinUlps(float a, float b, int32_t ulps)
{
    if (a == b)
        return true;
    if (std::signbit(a) != std::signbit(b) || !std::isfinite(a) || !std::isfinite(b))
        return false;
    int32_t ia;
    int32_t ib;
    std::memcpy(&ia, &a, sizeof ia);
    std::memcpy(&ib, &b, sizeof ib);
    return std::abs(static_cast<int64_t>(ia) - ib) <= ulps;
}
} // namespace

// OutlineContour

OutlineContour::OutlineContour(std::vector<OutlinePoint> points, int32_t width, int32_t height, int32_t kind,
                               float area, float normalOffset)
    : m_Points(std::move(points)), m_ImageWidth(width), m_ImageHeight(height), m_Kind(kind), m_Area(area)
{
    SimplifyByDirection(normalOffset);
    UpdateBounds();
    m_SavedPoints = m_Points;
}

void OutlineContour::SetImageSize(int32_t width, int32_t height)
{
    m_ImageWidth = width;
    m_ImageHeight = height;
    UpdateBounds();
}

void OutlineContour::UpdateBounds()
{
    if (m_Points.empty())
    {
        m_MinX = m_MinY = m_MaxX = m_MaxY = 0.0f;
        return;
    }
    float minX = m_Points[0].x, maxX = m_Points[0].x, minY = m_Points[0].y, maxY = m_Points[0].y;
    for (const OutlinePoint& point : m_Points)
    {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    const float width = static_cast<float>(std::max(m_ImageWidth, 0));
    const float height = static_cast<float>(std::max(m_ImageHeight, 0));
    m_MinX = std::clamp(minX, 0.0f, width);
    m_MaxX = std::clamp(maxX, 0.0f, width);
    m_MinY = std::clamp(minY, 0.0f, height);
    m_MaxY = std::clamp(maxY, 0.0f, height);
}

void OutlineContour::SimplifyByDirection(float offset)
{
    const size_t count = m_Points.size();
    if (count < 3)
        return;
    // Key points: where the walk's direction leaves a run of one direction class and its neighbour.
    std::vector<size_t> keys;
    int runFirst = -1;
    int runOther = -1;
    for (size_t i = 0; i < count; ++i)
    {
        const OutlinePoint& from = m_Points[i];
        const OutlinePoint& to = m_Points[(i + 1) % count];
        const int direction = FirstDirection(static_cast<int32_t>(from.x), static_cast<int32_t>(from.y),
                                             static_cast<int32_t>(to.x), static_cast<int32_t>(to.y));
        if (direction < 0)
            continue;
        if (runFirst < 0)
        {
            runFirst = direction;
            continue;
        }
        const bool adjacent =
            direction == runFirst || direction == ((runFirst + 1) & 7) || direction == ((runFirst + 7) & 7);
        const bool fits = adjacent && (direction == runFirst || runOther < 0 || direction == runOther);
        if (fits)
        {
            if (direction != runFirst)
                runOther = direction;
            continue;
        }
        keys.push_back(i);
        runFirst = -1;
        runOther = -1;
    }
    if (keys.size() >= 2)
    {
        std::vector<size_t> kept;
        // Keeps the points between start and end (exclusive) that stray from the chord.
        auto split = [&](auto& self, size_t start, size_t end) -> void
        {
            const float sx = m_Points[start].x, sy = m_Points[start].y;
            const float dx = m_Points[end].x - sx, dy = m_Points[end].y - sy;
            size_t farthest = count;
            float farthestValue = -1.0f;
            for (size_t i = (start + 1) % count; i != end; i = (i + 1) % count)
            {
                const float value = std::fabs(Cross(dx, dy, m_Points[i].x - sx, m_Points[i].y - sy));
                if (value > farthestValue)
                {
                    farthestValue = value;
                    farthest = i;
                }
            }
            if (farthest == count || !(farthestValue > std::max(std::fabs(dx), std::fabs(dy)) * 0.5f))
                return;
            self(self, start, farthest);
            kept.push_back(farthest);
            self(self, farthest, end);
        };
        for (size_t k = 0; k < keys.size(); ++k)
        {
            const size_t start = keys[k];
            const size_t end = keys[(k + 1) % keys.size()];
            split(split, start, end);
            kept.push_back(end);
        }
        std::vector<OutlinePoint> retained;
        retained.reserve(kept.size());
        for (size_t index : kept)
            retained.push_back(m_Points[index]);
        m_Points.swap(retained);
    }
    for (size_t i = 0; i < m_Points.size(); ++i)
        ComputeNormal(i);
    for (OutlinePoint& point : m_Points)
    {
        point.x += offset * point.normalX;
        point.y += offset * point.normalY;
    }
}

void OutlineContour::ComputeNormal(size_t i)
{
    const size_t count = m_Points.size();
    if (count < 3)
        return;
    const OutlinePoint& p = m_Points[(i + count - 1) % count];
    OutlinePoint& q = m_Points[i];
    const OutlinePoint& n = m_Points[(i + 1) % count];
    float ax = -(p.y - q.y), ay = p.x - q.x;
    float bx = -(q.y - n.y), by = q.x - n.x;
    Normalise(ax, ay);
    Normalise(bx, by);
    float nx = ax + bx, ny = ay + by;
    Normalise(nx, ny);
    q.normalX = nx;
    q.normalY = ny;
}

void OutlineContour::ComputeTurn(size_t i)
{
    const size_t count = m_Points.size();
    const OutlinePoint& p = m_Points[(i + count - 1) % count];
    OutlinePoint& q = m_Points[i];
    const OutlinePoint& n = m_Points[(i + 1) % count];
    const float t = Cross(n.x - p.x, n.y - p.y, q.x - p.x, q.y - p.y);
    if (t > 0.0f)
        q.turn = 1;
    else if (t == 0.0f)
        q.turn = (p.y - n.y < 0.0f || (p.y == n.y && n.x - p.x < 0.0f)) ? 1 : -1;
    else
        q.turn = -1;
}

void OutlineContour::ComputeCutCost(size_t i)
{
    const size_t count = m_Points.size();
    const OutlinePoint& p = m_Points[(i + count - 1) % count];
    OutlinePoint& q = m_Points[i];
    const OutlinePoint& n = m_Points[(i + 1) % count];
    const float c = Cross(n.x - p.x, n.y - p.y, q.x - p.x, q.y - p.y);
    q.cost = c >= 0.0f ? c : -1.0f;
    q.moveDistance = 0.0f;
}

void OutlineContour::ComputeMoveCost(size_t i)
{
    const size_t count = m_Points.size();
    const OutlinePoint& p2 = m_Points[(i + count - 2) % count];
    const OutlinePoint& p = m_Points[(i + count - 1) % count];
    OutlinePoint& q = m_Points[i];
    const OutlinePoint& n = m_Points[(i + 1) % count];
    const OutlinePoint& n2 = m_Points[(i + 2) % count];
    q.cost = -1.0f;
    q.moveDistance = 0.0f;
    const float dot = p.normalX * n.normalX + p.normalY * n.normalY;
    if (dot < 0.0f || WithinUlps(dot, 0.0f, 10) || WithinUlps(dot, 1.0f, 10))
        return;
    const float f = Cross(n.normalX, n.normalY, p.normalX, p.normalY);
    const float h = (p.x - n.x) * (q.y - p.y) - (p.y - n.y) * (q.x - p.x);
    const float g = p.normalY * (p.x - n.x) - p.normalX * (p.y - n.y) +
                    (n.normalX - p.normalX) * (q.y - p.y) - (n.normalY - p.normalY) * (q.x - p.x);
    float j;
    if (std::fabs(f) < 0.00001f)
    {
        if (std::fabs(g) <= 0.00001f)
            return;
        j = h / g;
        if (!(j > -1.0f))
            return;
    }
    else
    {
        const float discriminant = g * g - 4.0f * f * h;
        if (discriminant < 0.0f)
            return;
        const float root = std::sqrt(discriminant);
        const float r1 = (g + root) / (2.0f * f);
        const float r2 = (g - root) / (2.0f * f);
        j = (r1 > 0.0f && r2 > 0.0f) ? std::min(r1, r2) : std::max(r1, r2);
    }
    if (!(j > 0.0f) && !WithinUlps(j, 0.0f, 10))
        return;
    const float px = p.x + j * p.normalX, py = p.y + j * p.normalY;
    const float nx = n.x + j * n.normalX, ny = n.y + j * n.normalY;
    q.cost = Cross(nx - q.x, ny - q.y, n.x - q.x, n.y - q.y) + Cross(q.x - px, q.y - py, p.x - px, p.y - py) +
             Cross(px - p2.x, py - p2.y, p.x - p2.x, p.y - p2.y) +
             Cross(n2.x - nx, n2.y - ny, n.x - nx, n.y - ny);
    q.moveDistance = j;
}

bool OutlineContour::SegmentCrossesContour(float ax, float ay, float bx, float by) const
{
    const size_t count = m_Points.size();
    for (size_t i = 0; i < count; ++i)
    {
        const OutlinePoint& p = m_Points[i];
        const OutlinePoint& q = m_Points[(i + 1) % count];
        auto same = [](const OutlinePoint& point, float x, float y) { return point.x == x && point.y == y; };
        if (same(p, ax, ay) || same(p, bx, by) || same(q, ax, ay) || same(q, bx, by))
            continue;
        const double d1x = double(bx) - ax, d1y = double(by) - ay;
        const double d2x = double(q.x) - p.x, d2y = double(q.y) - p.y;
        const double denominator = d1x * d2y - d1y * d2x;
        if (std::fabs(denominator) < 0.00001)
            continue;
        const double ex = double(p.x) - ax, ey = double(p.y) - ay;
        const double t = (ex * d2y - ey * d2x) / denominator;
        const double u = (ex * d1y - ey * d1x) / denominator;
        if (t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0)
            return true;
    }
    return false;
}

bool OutlineContour::CollapseCheapestVertex()
{
    const size_t count = m_Points.size();
    if (count < 5)
        return false;
    std::vector<size_t> candidates;
    for (size_t i = 0; i < count; ++i)
    {
        if (m_Points[i].cost >= 0.0f)
            candidates.push_back(i);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](size_t a, size_t b) {
                         return m_Points[a].cost + m_Points[a].accumulatedCost <
                                m_Points[b].cost + m_Points[b].accumulatedCost;
                     });
    for (size_t attempt = 0; attempt < candidates.size() && attempt < count; ++attempt)
    {
        const size_t i = candidates[attempt];
        const size_t ip2 = (i + count - 2) % count, ip = (i + count - 1) % count;
        const size_t in = (i + 1) % count, in2 = (i + 2) % count;
        OutlinePoint& q = m_Points[i];
        OutlinePoint& p = m_Points[ip];
        OutlinePoint& n = m_Points[in];
        if (q.turn < 0)
        {
            const float j = q.moveDistance;
            const float px = p.x + j * p.normalX, py = p.y + j * p.normalY;
            const float nx = n.x + j * n.normalX, ny = n.y + j * n.normalY;
            if (SegmentCrossesContour(m_Points[ip2].x, m_Points[ip2].y, px, py) ||
                SegmentCrossesContour(px, py, nx, ny) ||
                SegmentCrossesContour(nx, ny, m_Points[in2].x, m_Points[in2].y))
            {
                q.cost = -1.0f;
                continue;
            }
            p.x = px;
            p.y = py;
            n.x = nx;
            n.y = ny;
            p.accumulatedCost += q.cost;
            n.accumulatedCost += q.cost;
            for (size_t index : {ip2, ip, in, in2})
                m_UpdateList.push_back(static_cast<int32_t>(index));
        }
        else
        {
            if (SegmentCrossesContour(p.x, p.y, n.x, n.y))
            {
                q.cost = -1.0f;
                continue;
            }
            p.accumulatedCost += q.cost;
            n.accumulatedCost += q.cost;
            m_UpdateList.push_back(static_cast<int32_t>(ip));
            m_UpdateList.push_back(static_cast<int32_t>(in));
        }
        m_Points.erase(m_Points.begin() + static_cast<std::ptrdiff_t>(i));
        for (int32_t& index : m_UpdateList)
        {
            if (index > static_cast<int32_t>(i))
                --index;
        }
        return true;
    }
    return false;
}

void OutlineContour::SimplifyByRemoval(size_t target)
{
    target = std::max<size_t>(target, 5);
    m_UpdateList.clear();
    for (size_t i = 0; i < m_Points.size(); ++i)
        m_UpdateList.push_back(static_cast<int32_t>(i));
    size_t before;
    bool removed;
    do
    {
        before = m_Points.size();
        for (int32_t index : m_UpdateList)
        {
            const size_t i = static_cast<size_t>(index) % m_Points.size();
            ComputeNormal(i);
            ComputeTurn(i);
            if (m_Points[i].turn < 0)
                ComputeMoveCost(i);
            else
                ComputeCutCost(i);
        }
        m_UpdateList.clear();
        removed = CollapseCheapestVertex();
    } while (before > target && removed);
    m_UpdateList.clear();
}

void OutlineContour::SimplifyByFarthestPoints(size_t target)
{
    const size_t count = m_Points.size();
    auto distanceSquared = [&](size_t a, size_t b)
    {
        const float dx = m_Points[a].x - m_Points[b].x, dy = m_Points[a].y - m_Points[b].y;
        return dx * dx + dy * dy;
    };
    auto farthestFrom = [&](size_t from)
    {
        size_t best = 0;
        float bestValue = -1.0f;
        for (size_t i = 0; i < count; ++i)
        {
            const float value = distanceSquared(from, i);
            if (value >= bestValue)
            {
                bestValue = value;
                best = i;
            }
        }
        return best;
    };
    const size_t a = farthestFrom(0);
    const size_t b = farthestFrom(a);
    if (a == b)
        return;
    struct Span
    {
        size_t start;
        size_t end;
        size_t inner; // points strictly between start and end
        size_t farthest;
    };
    auto makeSpan = [&](size_t start, size_t end, Span& span)
    {
        span.start = start;
        span.end = end;
        span.inner = (end + count - start) % count - 1;
        if (span.inner == 0 || span.inner >= count)
            return false;
        float bestValue = -1.0f;
        for (size_t i = (start + 1) % count; i != end; i = (i + 1) % count)
        {
            const float value = DistanceToSegment(m_Points[i].x, m_Points[i].y, m_Points[start].x,
                                                  m_Points[start].y, m_Points[end].x, m_Points[end].y);
            if (value >= bestValue)
            {
                bestValue = value;
                span.farthest = i;
            }
        }
        return true;
    };
    auto lessCovered = [](const Span& x, const Span& y)
    { return x.inner != y.inner ? x.inner < y.inner : x.start > y.start; };
    std::priority_queue<Span, std::vector<Span>, decltype(lessCovered)> spans(lessCovered);
    std::vector<bool> keep(count, false);
    keep[a] = keep[b] = true;
    Span span;
    if (makeSpan(a, b, span))
        spans.push(span);
    if (makeSpan(b, a, span))
        spans.push(span);
    const size_t rounds = target < 5 ? 2 : target - 2;
    for (size_t round = 0; round < rounds && !spans.empty(); ++round)
    {
        const Span top = spans.top();
        spans.pop();
        keep[top.farthest] = true;
        if (makeSpan(top.start, top.farthest, span))
            spans.push(span);
        if (makeSpan(top.farthest, top.end, span))
            spans.push(span);
    }
    std::vector<OutlinePoint> kept;
    for (size_t i = 0; i < count; ++i)
    {
        if (keep[i])
            kept.push_back(m_Points[i]);
    }
    m_Points.swap(kept);
}

void OutlineContour::ClipToImage()
{
    // Sutherland-Hodgman against the contour's own bounds: x = min, x = max, y = min, y = max.
    for (int edge = 0; edge < 4 && !m_Points.empty(); ++edge)
    {
        const bool vertical = edge < 2;
        const float limit = edge == 0 ? m_MinX : edge == 1 ? m_MaxX : edge == 2 ? m_MinY : m_MaxY;
        const bool keepAbove = edge == 0 || edge == 2;
        auto inside = [&](const OutlinePoint& point)
        {
            const float v = vertical ? point.x : point.y;
            return keepAbove ? v >= limit : v <= limit;
        };
        auto intersect = [&](const OutlinePoint& from, const OutlinePoint& to)
        {
            OutlinePoint result = to;
            const double dx = double(to.x) - from.x;
            const double slope =
                dx != 0.0 ? (double(to.y) - from.y) / dx : std::numeric_limits<double>::infinity();
            const double intercept = double(from.y) - slope * from.x;
            if (vertical)
            {
                result.x = limit;
                result.y = std::isfinite(slope) ? static_cast<float>(intercept + slope * limit) : from.y;
            }
            else
            {
                result.y = limit;
                result.x = std::isfinite(slope) && slope != 0.0
                               ? static_cast<float>((limit - intercept) / slope)
                               : from.x;
            }
            return result;
        };
        std::vector<OutlinePoint> clipped;
        const size_t count = m_Points.size();
        for (size_t i = 0; i < count; ++i)
        {
            const OutlinePoint& current = m_Points[i];
            const OutlinePoint& next = m_Points[(i + 1) % count];
            const bool currentIn = inside(current), nextIn = inside(next);
            if (currentIn && nextIn)
                clipped.push_back(next);
            else if (currentIn)
                clipped.push_back(intersect(current, next));
            else if (nextIn)
            {
                clipped.push_back(intersect(current, next));
                clipped.push_back(next);
            }
        }
        m_Points.swap(clipped);
    }
}

void OutlineContour::Simplify(int32_t mode, float detail)
{
    m_Points = m_SavedPoints;
    const size_t count = m_Points.size();
    if (count <= 4)
        return;
    const float keep = detail < 0.0f ? 1.0f : 1.0f - std::min(detail, 1.0f);
    const size_t target = static_cast<size_t>(keep * static_cast<float>(count));
    if (mode == 1)
        SimplifyByRemoval(target);
    else
        SimplifyByFarthestPoints(target);
    if (mode == 1 && m_Kind == kOutlineOuter)
        ClipToImage();
}

// OutlineGenerator

void OutlineGenerator::BuildCornerGrid(const uint8_t* pixels, int32_t width, int32_t height,
                                       uint8_t alphaTolerance, uint32_t extrude)
{
    const size_t pixelCount = static_cast<size_t>(width) * height;
    std::vector<uint8_t> mask(pixelCount);
    for (size_t i = 0; i < pixelCount; ++i)
        mask[i] = pixels[i * 4 + 3] > alphaTolerance ? 1 : 0;
    if (extrude != 0 && width > 0 && height > 0)
    {
        // City-block distance to the nearest solid pixel, in two passes.
        const uint32_t far = std::numeric_limits<uint32_t>::max() / 2;
        std::vector<uint32_t> distance(pixelCount);
        for (size_t i = 0; i < pixelCount; ++i)
            distance[i] = mask[i] ? 0 : far;
        for (int32_t y = 0; y < height; ++y)
        {
            for (int32_t x = 0; x < width; ++x)
            {
                uint32_t& d = distance[static_cast<size_t>(y) * width + x];
                if (x > 0)
                    d = std::min(d, distance[static_cast<size_t>(y) * width + x - 1] + 1);
                if (y > 0)
                    d = std::min(d, distance[static_cast<size_t>(y - 1) * width + x] + 1);
            }
        }
        for (int32_t y = height - 1; y >= 0; --y)
        {
            for (int32_t x = width - 1; x >= 0; --x)
            {
                uint32_t& d = distance[static_cast<size_t>(y) * width + x];
                if (x + 1 < width)
                    d = std::min(d, distance[static_cast<size_t>(y) * width + x + 1] + 1);
                if (y + 1 < height)
                    d = std::min(d, distance[static_cast<size_t>(y + 1) * width + x] + 1);
            }
        }
        for (size_t i = 0; i < pixelCount; ++i)
            mask[i] = distance[i] <= extrude ? 1 : 0;
    }
    m_Inside.Resize(width + 1, height + 1);
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            if (!mask[static_cast<size_t>(y) * width + x])
                continue;
            m_Inside.Set(x, y);
            m_Inside.Set(x + 1, y);
            m_Inside.Set(x, y + 1);
            m_Inside.Set(x + 1, y + 1);
        }
    }
    m_Search = m_Inside;
}

void OutlineGenerator::MarkContourTraced(const std::vector<OutlinePoint>& points)
{
    // A parity fill of the contour against the first point's column: every row crossing toggles the cells
    // between that column and the crossing; a row the contour touches and leaves the way it came is not
    // crossed. The walk starts where the contour changes rows, so that no horizontal run wraps around.
    const size_t count = points.size();
    auto rowOf = [&](size_t i) { return static_cast<int32_t>(points[i % count].y); };
    size_t first = count;
    for (size_t i = 0; i < count && first == count; ++i)
    {
        if (rowOf(i + count - 1) != rowOf(i))
            first = i;
    }
    if (first < count)
    {
        const int32_t anchor = static_cast<int32_t>(points[0].x);
        int32_t cameFrom = rowOf(first + count - 1);
        size_t i = 0;
        while (i < count)
        {
            const size_t at = first + i;
            int32_t x = static_cast<int32_t>(points[at % count].x);
            const int32_t y = rowOf(at);
            // A horizontal run is one crossing of its row. Its far end counts when the run leads on in the
            // direction the contour crosses the row (rightwards going up, leftwards going down); otherwise
            // its first point does. The two differ only in contour cells, which are cleared below.
            size_t last = i;
            while (last + 1 < count && rowOf(first + last + 1) == y)
                ++last;
            if (last > i)
            {
                const int32_t endX = static_cast<int32_t>(points[(first + last) % count].x);
                if ((endX > x && cameFrom < y) || (endX < x && cameFrom > y))
                    x = endX;
            }
            if (rowOf(first + last + 1) != cameFrom)
            {
                for (int32_t cx = std::min(x, anchor); cx < std::max(x, anchor); ++cx)
                    m_Search.Toggle(cx, y);
            }
            cameFrom = y;
            i = last + 1;
        }
    }
    for (const OutlinePoint& point : points)
        m_Search.Clear(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y));
}

bool OutlineGenerator::TraceContour(std::vector<OutlinePoint>& points, int32_t& kind, float& area)
{
    // Every round clears at least its start cell; fills may set cells again, so the rounds are bounded.
    const size_t cells = static_cast<size_t>(m_Search.GetWidth()) * m_Search.GetHeight();
    for (size_t round = 0; round <= cells; ++round)
    {
        Corner start;
        if (!m_Search.FindFirst(start.x, start.y))
            return false;
        // Outer contours walk the solid corners; holes walk the empty corners inside them.
        const bool solid = m_Inside.Test(start.x, start.y);
        kind = solid ? kOutlineOuter : kOutlineHole;
        points.clear();
        Corner previous{start.x - 1, start.y};
        Corner current = start;
        double signedArea = 0.0;
        for (size_t step = 0; step <= cells; ++step)
        {
            OutlinePoint point;
            point.x = static_cast<float>(current.x);
            point.y = static_cast<float>(current.y);
            points.push_back(point);
            Corner next;
            if (!NextBoundaryCorner(m_Inside, solid, previous, current, next))
                break;
            signedArea += (double(current.x) * next.y - double(current.y) * next.x) * 0.5;
            if (next == start)
                break;
            previous = current;
            current = next;
        }
        MarkContourTraced(points);
        if (std::fabs(signedArea) < 4.0)
            continue;
        if ((signedArea < 0.0 && kind == kOutlineOuter) || (signedArea > 0.0 && kind == kOutlineHole))
            std::reverse(points.begin(), points.end());
        area = static_cast<float>(std::fabs(signedArea));
        return true;
    }
    return false;
}

void OutlineGenerator::Generate(const uint8_t* pixels, int32_t width, int32_t height, uint8_t alphaTolerance,
                                bool detectHoles, uint32_t extrude, int32_t simplifyMode, float detail,
                                float normalOffset)
{
    m_Contours.clear();
    if (pixels == nullptr || width <= 0 || height <= 0)
    {
        m_Inside.Resize(0, 0);
        m_Search.Resize(0, 0);
        return;
    }
    BuildCornerGrid(pixels, width, height, alphaTolerance, extrude);
    double totalArea = 0.0;
    std::vector<OutlinePoint> points;
    int32_t kind;
    float area;
    while (TraceContour(points, kind, area))
    {
        if (kind == kOutlineHole &&
            (!detectHoles ||
             (detail < 0.0f && area < 0.25f * static_cast<float>(width) * static_cast<float>(height))))
            continue;
        m_Contours.emplace_back(points, width, height, kind, area, normalOffset);
        totalArea += kind == kOutlineOuter ? area : -area;
    }
    if (detail < 0.0f)
    {
        double pointSum = 0.0;
        for (const OutlineContour& contour : m_Contours)
            pointSum += contour.GetKind() == kOutlineHole ? 2.0 : double(contour.GetPoints().size()) - 2.0;
        detail = pointSum > 0.0
                     ? static_cast<float>(std::clamp(1.0 - 0.00040690103 * totalArea / pointSum, 0.0, 1.0))
                     : 0.0f;
    }
    for (OutlineContour& contour : m_Contours)
    {
        contour.Simplify(simplifyMode, detail);
        for (OutlinePoint& point : contour.GetPoints())
        {
            point.x = std::floor(point.x + 0.5f);
            point.y = std::floor(point.y + 0.5f);
        }
    }
}

std::vector<OutlinePoint> OutlineGenerator::GetOutline(size_t index) const
{
    std::vector<OutlinePoint> outline = m_Contours[index].GetPoints();
    RemoveCollinearPoints(outline);
    return outline;
}

bool OutlineGenerator::GetBounds(Rectf& bounds) const
{
    if (m_Contours.empty())
        return false;
    float minX = m_Contours[0].GetMinX(), minY = m_Contours[0].GetMinY();
    float maxX = m_Contours[0].GetMaxX(), maxY = m_Contours[0].GetMaxY();
    for (const OutlineContour& contour : m_Contours)
    {
        minX = std::min(minX, contour.GetMinX());
        minY = std::min(minY, contour.GetMinY());
        maxX = std::max(maxX, contour.GetMaxX());
        maxY = std::max(maxY, contour.GetMaxY());
    }
    bounds = Rectf(minX, minY, maxX - minX, maxY - minY);
    return true;
}

void RemoveCollinearPoints(std::vector<OutlinePoint>& points)
{
    constexpr float kTolerance = 0.0001f;
    auto onSegment = [&](const OutlinePoint& point, const OutlinePoint& a, const OutlinePoint& b)
    { return DistanceToSegment(point.x, point.y, a.x, a.y, b.x, b.y) <= kTolerance; };
    size_t i = 1;
    while (i + 1 < points.size())
    {
        if (onSegment(points[i], points[i - 1], points[i + 1]))
            points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    if (points.size() >= 3 && onSegment(points.front(), points.back(), points[1]))
        points.erase(points.begin());
    if (points.size() >= 3 && onSegment(points.back(), points[points.size() - 2], points.front()))
        points.pop_back();
}

bool TessellateOutlines(const std::vector<std::vector<OutlinePoint>>& outlines, std::vector<float>& vertices,
                        std::vector<uint16_t>& indices, uint32_t flags)
{
    if (outlines.empty())
        return true;
    vertices.clear();
    indices.clear();
    TESStesselator* tess = tessNewTess(nullptr);
    if (tess == nullptr)
        return false;
    for (const std::vector<OutlinePoint>& source : outlines)
    {
        std::vector<OutlinePoint> outline = source;
        RemoveCollinearPoints(outline);
        if (outline.empty())
            continue;
        for (const OutlinePoint& point : outline)
        {
            // Far or non-finite coordinates are not outlines of an image.
            if (!(std::fabs(point.x) <= 1e6f) || !(std::fabs(point.y) <= 1e6f))
            {
                tessDeleteTess(tess);
                return false;
            }
        }
        tessAddContour(tess, 2, outline.data(), static_cast<int>(sizeof(OutlinePoint)),
                       static_cast<int>(outline.size()));
    }
    if (!tessTesselate(tess, kTessWindingNonZero, kTessPolygons, 3, 2, nullptr))
    {
        tessDeleteTess(tess);
        return false;
    }
    const int elementCount = tessGetElementCount(tess);
    const TESSindex* elements = tessGetElements(tess);
    const TESSreal* tessVertices = tessGetVertices(tess);
    const int tessVertexCount = tessGetVertexCount(tess);
    // Vertices within 0.00001 on each axis are one: a grid of that cell size finds the earlier one.
    constexpr double kTolerance = 0.00001;
    std::unordered_map<uint64_t, std::vector<uint16_t>> cells;
    auto cellKey = [](int64_t cx, int64_t cy)
    { return (static_cast<uint64_t>(cx) << 32) ^ static_cast<uint32_t>(cy); };
    bool ok = true;
    for (int e = 0; e < elementCount * 3 && ok; ++e)
    {
        const TESSindex index = elements[e];
        if (index < 0 || index >= tessVertexCount)
            continue; // an unused corner of a polygon
        const float x = tessVertices[index * 2], y = tessVertices[index * 2 + 1];
        const int64_t cx = static_cast<int64_t>(std::floor(x / kTolerance));
        const int64_t cy = static_cast<int64_t>(std::floor(y / kTolerance));
        int found = -1;
        for (int64_t ox = -1; ox <= 1; ++ox)
        {
            for (int64_t oy = -1; oy <= 1; ++oy)
            {
                auto cell = cells.find(cellKey(cx + ox, cy + oy));
                if (cell == cells.end())
                    continue;
                for (uint16_t candidate : cell->second)
                {
                    if (std::fabs(vertices[candidate * 2] - x) <= kTolerance &&
                        std::fabs(vertices[candidate * 2 + 1] - y) <= kTolerance &&
                        (found < 0 || candidate < found))
                        found = candidate;
                }
            }
        }
        if (found < 0)
        {
            const size_t emitted = vertices.size() / 2;
            if (emitted > 0xFFFF)
            {
                ok = false;
                break;
            }
            found = static_cast<int>(emitted);
            vertices.push_back(x);
            vertices.push_back(y);
            cells[cellKey(cx, cy)].push_back(static_cast<uint16_t>(found));
        }
        indices.push_back(static_cast<uint16_t>(found));
    }
    tessDeleteTess(tess);
    if (!ok)
    {
        vertices.clear();
        indices.clear();
        return false;
    }
    if ((flags & 1u) != 0)
    {
        for (float& v : vertices)
            v = std::floor(v + 0.5f);
    }
    return true;
}
