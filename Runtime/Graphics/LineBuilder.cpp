#include "Runtime/Graphics/LineBuilder.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace
{
constexpr float kMinSegmentSqr = 1e-6f;
constexpr float kSlopeLimit = 1e5f;

Vector2f Normalize2D(const Vector2f& v, const Vector2f& fallback)
{
    const float length = Magnitude(v);
    return length > 0.0f && std::isfinite(length) ? v / length : fallback;
}

Vector2f Rotate(const Vector2f& v, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return Vector2f(v.x * c - v.y * s, v.x * s + v.y * c);
}

// Component magnitudes raised to at least 0.01, signs kept, so that the eye direction never vanishes.
Vector3f AwayFromZero(const Vector3f& v)
{
    auto raise = [](float x) { return x < 0.0f ? std::min(x, -0.01f) : std::max(x, 0.01f); };
    return Vector3f(raise(v.x), raise(v.y), raise(v.z));
}

// One build's working state.
struct LineWork
{
    const LineParameters& parameters;
    const Matrix4x4f& output;
    bool closed;
    int count;
    std::vector<Vector4f> points; // working positions
    std::vector<float> segment;   // 3D length of the segment ending at each point (0 where not counted)
    std::vector<float> ratio;     // 2D segment length over twice the width multiplier
    std::vector<Vector2f> offset; // unit direction across the line, one per segment end
    std::vector<Vector2f> miter;  // offset of each interior point for a half width of 1
    float totalLength = 0.0f;

    uint8_t* cursor = nullptr;
    size_t written = 0;

    LineWork(const LineParameters& p, const Matrix4x4f& out, bool isClosed, int n)
        : parameters(p), output(out), closed(isClosed), count(n)
    {
    }

    int W() const { return static_cast<int>(points.size()); }

    void Emit(const Vector2f& xy, float z, const ColorRGBA32& color, float u, float v, const Vector2f& d)
    {
        const Vector3f position = output.MultiplyPoint3(Vector3f(xy.x, xy.y, z));
        if (parameters.generateLightingData)
        {
            LineVertexLit vertex;
            vertex.position = position;
            vertex.normal = output.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
            vertex.color = color;
            vertex.uv = Vector2f(u, v);
            const Vector3f tangent = output.MultiplyVector3(Vector3f(d.y, -d.x, 0.0f));
            vertex.tangent[0] = tangent.x;
            vertex.tangent[1] = tangent.y;
            vertex.tangent[2] = tangent.z;
            vertex.tangent[3] = 1.0f;
            std::memcpy(cursor, &vertex, sizeof(vertex));
            cursor += sizeof(vertex);
        }
        else
        {
            LineVertex vertex;
            vertex.position = position;
            vertex.color = color;
            vertex.uv = Vector2f(u, v);
            std::memcpy(cursor, &vertex, sizeof(vertex));
            cursor += sizeof(vertex);
        }
        ++written;
    }
};

void ComputeOffsets(LineWork& work)
{
    const LineParameters& p = work.parameters;
    const int W = work.W();
    work.segment.assign(W, 0.0f);
    work.ratio.assign(W, 0.0f);
    work.offset.assign(W, Vector2f(0.0f, 0.0f));
    const float twiceWidth = 2.0f * p.widthMultiplier;
    bool haveDirection = false;
    Vector3f lastDirection(1.0f, 0.0f, 0.0f);
    for (int i = 0; i < W; ++i)
    {
        const int j = std::max(i, 1);
        const Vector3f seg = work.points[j - 1].xyz() - work.points[j].xyz();
        const float length = Magnitude(seg);
        const bool uncounted = work.closed ? (i < 2 || i == W - 1) : i == 0;
        if (!uncounted)
        {
            work.segment[i] = length;
            work.totalLength += length;
        }
        work.ratio[i] = Magnitude(Vector2f(seg.x, seg.y)) / twiceWidth;

        Vector3f direction = lastDirection;
        if (SqrMagnitude(seg) >= kMinSegmentSqr)
        {
            direction = seg;
            lastDirection = seg;
            haveDirection = true;
        }
        else
        {
            const Vector3f next =
                j < W - 1 ? work.points[j].xyz() - work.points[j + 1].xyz() : Vector3f::zero;
            if (j < W - 1 && SqrMagnitude(next) >= kMinSegmentSqr)
            {
                direction = next;
                lastDirection = next;
                haveDirection = true;
            }
            else if (!haveDirection)
                direction = Vector3f(1.0f, 0.0f, 0.0f);
        }
        const Vector3f side = p.alignment == kLineAlignmentLocal ? Vector3f(0.0f, 0.0f, -1.0f)
                                                                 : AwayFromZero(work.points[i].xyz());
        const Vector3f across = Cross(side, direction);
        work.offset[i] = Normalize2D(Vector2f(across.x, across.y), Vector2f(0.0f, 1.0f));

        // Segments shorter than the width bend the offsets of both their ends towards their average, fully
        // when no longer than the width multiplier in the working plane.
        if (i >= 1 && length < twiceWidth && (!work.closed || i < W - 2))
        {
            const Vector2f r = (work.offset[i - 1] + work.offset[i]) * 0.5f;
            const float k = 2.0f * std::max(work.ratio[i] - 0.5f, 0.0f);
            work.offset[i - 1] = Normalize2D(r + (work.offset[i - 1] - r) * k, work.offset[i - 1]);
            work.offset[i] = Normalize2D(r + (work.offset[i] - r) * k, work.offset[i]);
        }
    }
    work.totalLength = std::max(work.totalLength, 1e-6f);
}

void ComputeMiters(LineWork& work)
{
    const int W = work.W();
    work.miter.assign(std::max(W - 2, 0), Vector2f(0.0f, 0.0f));
    for (int i = 0; i + 2 < W; ++i)
    {
        const int p = i + 1;
        const Vector2f a = work.offset[p];
        const Vector2f b = work.offset[p + 1];
        const Vector2f A = -a, B = -b;
        const float limit = std::max(1.0f, 3.0f * std::clamp(work.ratio[i], 0.0f, 1.0f));
        // Slopes of the tangents of the unit circle at A and B.
        const float m1 = std::clamp(-A.x / A.y, -kSlopeLimit, kSlopeLimit);
        const float m2 = std::clamp(-B.x / B.y, -kSlopeLimit, kSlopeLimit);
        Vector2f h = A;
        if (!(std::abs(m1 - m2) < 1e-5f))
        {
            const float x = ((B.y - m2 * B.x) - (A.y - m1 * A.x)) / (m1 - m2);
            const Vector2f meet(x, (A.y - m1 * A.x) + m1 * x);
            const float weight = std::min(std::clamp(50.0f * SqrMagnitude(b - a), 0.0f, 1.0f),
                                          std::clamp(50.0f * SqrMagnitude(a + b), 0.0f, 1.0f));
            h = (meet + a) * weight - a;
        }
        if (SqrMagnitude(h) > limit * limit)
            h = h * (limit / Magnitude(h));
        work.miter[i] = h;
    }
}

void EmitCap(LineWork& work, int k, bool end, float halfWidth, const ColorRGBA32& color, float u)
{
    const int W = work.W();
    const int c = work.parameters.numCapVertices;
    const Vector2f n = work.offset[std::min(W - 1, k + 1)];
    const Vector4f& point = work.points[k];
    const Vector2f centre(point.x, point.y);
    const bool front = end == (point.z > 0.0f);
    const float step = (front ? 1.0f : -1.0f) * std::numbers::pi_v<float> / float(c + 1);
    for (int i = 0; i <= c + 1; ++i)
    {
        const Vector2f rim = centre + Rotate(n, float(i) * step) * halfWidth;
        const float v = float(i) / float(c + 1);
        if (front)
        {
            work.Emit(rim, point.z, color, u, v, n);
            work.Emit(centre, point.z, color, u, 0.5f, n);
        }
        else
        {
            work.Emit(centre, point.z, color, u, 0.5f, n);
            work.Emit(rim, point.z, color, u, v, n);
        }
    }
}

void EmitCorner(LineWork& work, int k, bool seam, float halfWidth, const ColorRGBA32& color, float u)
{
    const int c = work.parameters.numCornerVertices;
    const Vector4f& point = work.points[k];
    const Vector2f n0 = work.offset[k];
    const Vector2f n1 = work.offset[k + 1];
    float delta = std::atan2(n1.y, n1.x) - std::atan2(n0.y, n0.x);
    if (delta < -std::numbers::pi_v<float>)
        delta += 2.0f * std::numbers::pi_v<float>;
    else if (delta > std::numbers::pi_v<float>)
        delta -= 2.0f * std::numbers::pi_v<float>;
    float s = delta >= 0.0f ? -1.0f : 1.0f;
    if (point.z > 0.0f)
        s = -s;
    const Vector2f pivot = Vector2f(point.x, point.y) + work.miter[k - 1] * (s * halfWidth);
    const bool pivotFirst = !(s * halfWidth < 0.0f);
    for (int j = seam ? c : 0; j <= c; ++j)
    {
        const Vector2f rim = pivot + Rotate(n0, delta * float(j) / float(c)) * (s * 2.0f * halfWidth);
        const Vector2f first = pivotFirst ? pivot : rim;
        const Vector2f second = pivotFirst ? rim : pivot;
        const Vector2f d = first - second;
        work.Emit(first, point.z, color, u, 1.0f, d);
        work.Emit(second, point.z, color, u, 0.0f, d);
    }
}
} // namespace

size_t LineBuilder::GetVertexCount(const LineParameters& parameters, int count, bool closed)
{
    if (count < 2)
        return 0;
    size_t vertices = 2 * size_t(count);
    const size_t corners = size_t(closed ? count - 1 : count - 2);
    vertices += 2 * size_t(std::max(parameters.numCornerVertices, 0)) * corners;
    if (parameters.numCapVertices >= 1 && !closed)
        vertices += 4 * size_t(parameters.numCapVertices) + 8;
    return vertices;
}

size_t LineBuilder::Build(void* output, const LineParameters& parameters, const Matrix4x4f& positionTransform,
                          const Matrix4x4f& outputTransform, const Vector3f* positions, int count,
                          bool closed)
{
    if (count < 2)
        return 0;
    LineWork work(parameters, outputTransform, closed, count);
    work.cursor = static_cast<uint8_t*>(output);

    // Working points; a closed line carries its last point before the first and its first two after the last.
    auto transformed = [&](int i) { return positionTransform.MultiplyVector4(Vector4f(positions[i], 1.0f)); };
    if (closed)
    {
        const int n = count - 1;
        work.points.resize(count + 2);
        for (int i = 0; i < n; ++i)
            work.points[i + 1] = transformed(i);
        work.points[0] = work.points[n];
        work.points[n + 1] = work.points[1];
        work.points[n + 2] = work.points[2 <= n ? 2 : 1];
    }
    else
    {
        work.points.resize(count);
        for (int i = 0; i < count; ++i)
            work.points[i] = transformed(i);
    }
    ComputeOffsets(work);
    ComputeMiters(work);

    const int W = work.W();
    const int first = closed ? 1 : 0;
    const int last = closed ? count : count - 1;
    const bool perSegment = parameters.textureMode == kLineTextureDistributePerSegment ||
                            parameters.textureMode == kLineTextureRepeatPerSegment;
    const float segments = float(closed ? count + 1 : count - 1);
    AnimationCurve::Cache widthCache;
    float lengthSoFar = 0.0f;
    for (int i = 0; i < first; ++i)
        lengthSoFar += work.segment[i];
    for (int k = first; k <= last; ++k)
    {
        lengthSoFar += work.segment[k];
        const float t = perSegment ? float(k) / segments : lengthSoFar / work.totalLength;
        float u = t;
        if (parameters.textureMode == kLineTextureTile)
            u = t * work.totalLength;
        else if (parameters.textureMode == kLineTextureRepeatPerSegment)
            u = t * segments;
        const float e = std::clamp(t, 0.0f, 1.0f);
        const ColorRGBA32 color = parameters.colorGradient.EvaluateToColor32(e);
        const float halfWidth =
            parameters.widthCurve.Evaluate(e, &widthCache) * parameters.widthMultiplier * 0.5f;
        const Vector4f& point = work.points[k];
        const Vector2f xy(point.x, point.y);

        if (k > 0 && k < W - 1)
        {
            if (parameters.numCornerVertices > 0)
                EmitCorner(work, k, closed && k == first, halfWidth, color, u);
            else
            {
                const Vector2f m = work.miter[k - 1] * halfWidth;
                const Vector2f d = work.offset[std::min(W - 1, k + 1)];
                work.Emit(xy + m, point.z, color, u, 1.0f, d);
                work.Emit(xy - m, point.z, color, u, 0.0f, d);
            }
            continue;
        }
        const Vector2f n = work.offset[std::min(W - 1, k + 1)];
        if (k == 0 && parameters.numCapVertices > 0)
            EmitCap(work, k, false, halfWidth, color, u);
        work.Emit(xy - n * halfWidth, point.z, color, u, 1.0f, n);
        work.Emit(xy + n * halfWidth, point.z, color, u, 0.0f, n);
        if (k == W - 1 && parameters.numCapVertices > 0)
            EmitCap(work, k, true, halfWidth, color, u);
    }
    return work.written;
}
