#include "Runtime/Math/FrustumGeometry.h"
#include "Runtime/Math/Matrix4x4.h"

void GetFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f out[8])
{
    static const float kCornerXY[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (int i = 0; i < 8; ++i)
        clipToWorld.PerspectiveMultiplyPoint3(Vector3f(kCornerXY[i & 3][0], kCornerXY[i & 3][1], i < 4 ? -1.0f : 1.0f),
                                              &out[i]);
}

void GetFrustumSliceCorners(const Vector3f corners[8], float a, float b, Vector3f out[8])
{
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f nearCorner = corners[i];
        const Vector3f span = corners[i + 4] - nearCorner;
        out[i] = nearCorner + span * a;
        out[i + 4] = nearCorner + span * b;
    }
}

void GetSpotPyramidPoints(const Matrix4x4f& m, float distance, float divisor, Vector3f out[5])
{
    const Vector3f apex = m.GetPosition();
    const Vector3f x = m.GetAxisX(), y = m.GetAxisY(), z = m.GetAxisZ();
    const float s = distance / divisor;
    const Vector3f base = apex + z * distance;
    out[0] = apex;
    out[1] = base + x * -s + y * -s;
    out[2] = base + x * s + y * -s;
    out[3] = base + x * s + y * s;
    out[4] = base + x * -s + y * s;
}

bool ClipPolygonByPlane(const ClipPolygon& polygon, const Plane& plane, ClipPolygon& out, ClipPolygon& added)
{
    out.count = 0;
    const int n = polygon.count;
    if (n < 3)
        return false;
    const int addedBefore = added.count;
    bool fits = true;
    for (int i = 0; i < n && fits; ++i)
    {
        const Vector3f& a = polygon.points[i];
        const Vector3f& b = polygon.points[(i + 1) % n];
        const float distanceA = plane.GetDistanceToPoint(a);
        const bool aInside = !(distanceA < 0.0f);
        const bool bInside = !(plane.GetDistanceToPoint(b) < 0.0f);
        if (aInside != bInside)
        {
            const Vector3f edge = b - a;
            const float along = Dot(plane.normal, edge);
            if (std::fabs(along) > 1e-6f)
            {
                const float t = -distanceA / along;
                if (t >= 0.0f && t <= 1.0f)
                {
                    const Vector3f crossing = a + edge * t;
                    fits = out.Push(crossing) && added.Push(crossing);
                }
            }
        }
        if (bInside && fits)
            fits = out.Push(b);
    }
    if (!fits)
    {
        out.count = 0;
        added.count = addedBefore;
        return false;
    }
    return out.count > 0;
}

namespace FrustumClipSpace
{
// Clips a closed polygon of homogeneous points against value(p) >= 0; out holds up to 2·count.
template <typename Value>
int ClipHomogeneous(const Vector4f* in, int count, Vector4f* out, Value value)
{
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        const Vector4f& p = in[i];
        const Vector4f& next = in[(i + 1) % count];
        const float v = value(p), vNext = value(next);
        if (v >= 0.0f)
            out[written++] = p;
        if (v * vNext < 0.0f)
            out[written++] = p + (next - p) * (v / (v - vNext));
    }
    return written;
}
}

bool ClipSpaceBoundsOfPolygons(const Vector3f* points, const int* counts, int polygonCount, const Matrix4x4f& m,
                               MinMaxAABB& box)
{
    using namespace FrustumClipSpace;
    const int kMax = ClipPolygon::kMaxPoints;
    bool allFitted = true;
    Vector4f clip[kMax], inFront[2 * kMax], inside[4 * kMax];
    for (int polygon = 0; polygon < polygonCount; ++polygon)
    {
        const int count = counts[polygon];
        const Vector3f* source = points;
        points += count > 0 ? count : 0;
        if (count > kMax)
        {
            allFitted = false;
            continue;
        }
        for (int i = 0; i < count; ++i)
            clip[i] = m.MultiplyVector4(Vector4f(source[i], 1.0f));
        const int frontCount = count > 0 ? ClipHomogeneous(clip, count, inFront, [](const Vector4f& p) { return p.w; }) : 0;
        const int insideCount = frontCount > 0
                                    ? ClipHomogeneous(inFront, frontCount, inside, [](const Vector4f& p) { return p.z + p.w; })
                                    : 0;
        for (int i = 0; i < insideCount; ++i)
            box.Encapsulate(Vector3f(inside[i].x, inside[i].y, inside[i].z) / inside[i].w);
    }
    box.m_Min = Max(box.m_Min, Vector3f(-1.0f, -1.0f, -1.0f));
    box.m_Max = Min(box.m_Max, Vector3f(1.0f, 1.0f, 1.0f));
    return allFitted;
}

namespace FrustumFocus
{
constexpr int kPlaneCount = 6;
constexpr int kMaxPolygons = 6 + 5; // the frustum's faces and a cap after each of the first five planes

// Where the ray p + t·ray (t >= 0) leaves the box; false when it misses it.
bool RayExitFromBox(const Vector3f& p, const Vector3f& ray, const MinMaxAABB& box, Vector3f* exit)
{
    float tMin = 0.0f, tMax = 1e30f;
    for (int axis = 2; axis >= 0; --axis)
    {
        const float c = ray[axis];
        if (std::fabs(c) < 1e-10f)
        {
            if (p[axis] < box.m_Min[axis] || p[axis] > box.m_Max[axis])
                return false;
            continue;
        }
        float t1 = (box.m_Min[axis] - p[axis]) / c;
        float t2 = (box.m_Max[axis] - p[axis]) / c;
        if (t1 > t2)
        {
            const float t = t1;
            t1 = t2;
            t2 = t;
        }
        tMin = FloatMax(tMin, t1);
        tMax = FloatMin(tMax, t2);
    }
    if (tMin > tMax)
        return false;
    *exit = p + ray * tMax;
    return true;
}
}

int FocusFrustumInAABB(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box, Vector3f* out,
                       int capacity)
{
    using namespace FrustumFocus;
    const Plane planes[kPlaneCount] = {
        Plane(0.0f, 1.0f, 0.0f, -box.m_Min.y), Plane(0.0f, -1.0f, 0.0f, box.m_Max.y),
        Plane(1.0f, 0.0f, 0.0f, -box.m_Min.x), Plane(-1.0f, 0.0f, 0.0f, box.m_Max.x),
        Plane(0.0f, 0.0f, 1.0f, -box.m_Min.z), Plane(0.0f, 0.0f, -1.0f, box.m_Max.z),
    };
    static const int kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};

    ClipPolygon buffers[2][kMaxPolygons];
    ClipPolygon* current = buffers[0];
    ClipPolygon* next = buffers[1];
    int polygonCount = 0;
    for (const int* face : kFaces)
    {
        ClipPolygon& polygon = current[polygonCount++];
        polygon.count = 0;
        for (int i = 0; i < 4; ++i)
            polygon.Push(corners[face[i]]);
    }

    ClipPolygon cap;
    for (int k = 0; k < kPlaneCount; ++k)
    {
        cap.count = 0;
        int kept = 0;
        for (int i = 0; i < polygonCount; ++i)
        {
            if (ClipPolygonByPlane(current[i], planes[k], next[kept], cap))
                ++kept;
        }
        if (k < kPlaneCount - 1 && cap.count > 0 && kept < kMaxPolygons)
            next[kept++] = cap;
        polygonCount = kept;
        ClipPolygon* swap = current;
        current = next;
        next = swap;
    }

    int written = 0;
    const Vector3f ray = -direction;
    for (int i = 0; i < polygonCount; ++i)
    {
        for (int j = 0; j < current[i].count; ++j)
        {
            const Vector3f& p = current[i].points[j];
            if (written < capacity)
                out[written++] = p;
            Vector3f exit;
            if (RayExitFromBox(p, ray, box, &exit) && written < capacity)
                out[written++] = exit;
        }
    }
    return written;
}

namespace FrustumSphere
{
double Determinant3(double a, double b, double c, double d, double e, double f, double g, double h, double i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Determinant of the 4x4 matrix with the given rows, by expansion along the last column.
double Determinant4(const double rows[4][4])
{
    double sum = 0.0;
    for (int skip = 0; skip < 4; ++skip)
    {
        double minor[3][3];
        for (int r = 0, mr = 0; r < 4; ++r)
        {
            if (r == skip)
                continue;
            for (int c = 0; c < 3; ++c)
                minor[mr][c] = rows[r][c];
            ++mr;
        }
        const double m = Determinant3(minor[0][0], minor[0][1], minor[0][2], minor[1][0], minor[1][1], minor[1][2],
                                      minor[2][0], minor[2][1], minor[2][2]);
        const double sign = ((skip + 3) & 1) ? -1.0 : 1.0;
        sum += sign * rows[skip][3] * m;
    }
    return sum;
}
}

void GetFrustumBoundingSphere(const Vector3f corners[8], Vector3f* outCenter, float* outRadius)
{
    using namespace FrustumSphere;
    const Vector3f& c0 = corners[0];
    const Vector3f& c3 = corners[3];
    const Vector3f& c5 = corners[5];
    const Vector3f& c7 = corners[7];

    // The sphere on the far diagonal, then the one on the near edge, when it holds the other two points.
    Vector3f center = (c5 + c7) * 0.5f;
    float sqrRadius = SqrMagnitude(c5 - center);
    if (SqrMagnitude(c0 - center) <= sqrRadius && SqrMagnitude(c3 - center) <= sqrRadius)
    {
        *outCenter = center;
        *outRadius = std::sqrt(sqrRadius);
        return;
    }
    center = (c0 + c3) * 0.5f;
    sqrRadius = SqrMagnitude(c0 - center);
    if (SqrMagnitude(c5 - center) <= sqrRadius && SqrMagnitude(c7 - center) <= sqrRadius)
    {
        *outCenter = center;
        *outRadius = std::sqrt(sqrRadius);
        return;
    }

    // The sphere through the four points.
    const Vector3f* p[4] = {&c0, &c3, &c5, &c7};
    double base[4][4], dx[4][4], dy[4][4], dz[4][4], dc[4][4];
    for (int i = 0; i < 4; ++i)
    {
        const double x = p[i]->x, y = p[i]->y, z = p[i]->z;
        const double sqr = x * x + y * y + z * z;
        const double row[4] = {x, y, z, 1.0};
        for (int c = 0; c < 4; ++c)
            base[i][c] = dx[i][c] = dy[i][c] = dz[i][c] = row[c];
        dx[i][0] = sqr;
        dy[i][1] = sqr;
        dz[i][2] = sqr;
        dc[i][0] = sqr;
        dc[i][1] = x;
        dc[i][2] = y;
        dc[i][3] = z;
    }
    const double a = Determinant4(base);
    if (a == 0.0)
    {
        // Coplanar points have no single sphere through them: centre them and take the farthest.
        MinMaxAABB bounds;
        for (const Vector3f* point : p)
            bounds.Encapsulate(*point);
        center = bounds.GetCenter();
        sqrRadius = 0.0f;
        for (const Vector3f* point : p)
            sqrRadius = FloatMax(sqrRadius, SqrMagnitude(*point - center));
        *outCenter = center;
        *outRadius = std::sqrt(sqrRadius);
        return;
    }
    const double cx = Determinant4(dx) / (2.0 * a);
    const double cy = Determinant4(dy) / (2.0 * a);
    const double cz = Determinant4(dz) / (2.0 * a);
    const double c = Determinant4(dc);
    *outCenter = Vector3f((float)cx, (float)cy, (float)cz);
    const double sqrDistance = cx * cx + cy * cy + cz * cz - c / a;
    *outRadius = (float)std::sqrt(sqrDistance > 0.0 ? sqrDistance : 0.0);
}
