#include "Runtime/Math/TangentBasis.h"
#include <algorithm>
#include <cmath>

namespace
{
struct D3
{
    double x, y, z;
    D3 operator+(const D3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    D3 operator-(const D3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    D3 operator*(double s) const { return {x * s, y * s, z * s}; }
    double Dot(const D3& o) const { return x * o.x + y * o.y + z * o.z; }
    double Length() const { return std::sqrt(Dot(*this)); }
    D3 Cross(const D3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
};

D3 ToD3(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}

// v / |v|, or zero when |v| is at most the threshold.
D3 NormalizeOrZero(const D3& v, double threshold)
{
    const double length = v.Length();
    return length > threshold ? v * (1.0 / length) : D3{0, 0, 0};
}

double CornerAngle(const D3& a, const D3& b)
{
    const D3 na = NormalizeOrZero(a, 0.0), nb = NormalizeOrZero(b, 0.0);
    return std::acos(std::clamp(na.Dot(nb), -1.0, 1.0));
}
} // namespace

void ComputeTriangleTangentWeights(const Vector3f positions[3], const float uvs[3][2], TangentAccumulator* corners[3])
{
    const D3 p0 = ToD3(positions[0]), p1 = ToD3(positions[1]), p2 = ToD3(positions[2]);
    const double du1 = double(uvs[1][0]) - uvs[0][0], dv1 = double(uvs[1][1]) - uvs[0][1];
    const double du2 = double(uvs[2][0]) - uvs[0][0], dv2 = double(uvs[2][1]) - uvs[0][1];
    const double d = du1 * dv2 - dv1 * du2;
    D3 tangent{0, 0, 0}, bitangent{0, 0, 0};
    if (std::fabs(d) >= 0.00000001)
    {
        tangent = NormalizeOrZero(((p1 - p0) * dv2 - (p2 - p0) * dv1) * (1.0 / d), 0.0000000001) * std::fabs(d);
        bitangent = NormalizeOrZero(((p2 - p0) * du1 - (p1 - p0) * du2) * (1.0 / d), 0.0000000001) * std::fabs(d);
    }
    const D3 p[3] = {p0, p1, p2};
    for (int c = 0; c < 3; ++c)
    {
        const double angle = CornerAngle(p[(c + 1) % 3] - p[c], p[(c + 2) % 3] - p[c]);
        TangentAccumulator& acc = *corners[c];
        const double t[3] = {tangent.x, tangent.y, tangent.z}, b[3] = {bitangent.x, bitangent.y, bitangent.z};
        for (int i = 0; i < 3; ++i)
        {
            acc.tangent[i] += t[i] * angle;
            acc.bitangent[i] += b[i] * angle;
        }
    }
}

Vector4f OrthonormalizeTangent(const TangentAccumulator& accumulator, const Vector3f& normal)
{
    const D3 n = ToD3(normal);
    const D3 t{accumulator.tangent[0], accumulator.tangent[1], accumulator.tangent[2]};
    const D3 b{accumulator.bitangent[0], accumulator.bitangent[1], accumulator.bitangent[2]};
    const D3 tPerp = t - n * n.Dot(t);
    const double tLength = tPerp.Length();
    D3 u = tLength > 0.0000000001 ? tPerp * (1.0 / tLength) : D3{0, 0, 0};
    const D3 bPerp = b - n * n.Dot(b) - u * u.Dot(b);
    D3 bitangent;
    if (tLength <= 0.000001 || bPerp.Length() <= 0.000001)
    {
        // Fallback frame from the axes: the tangent seed along n's smallest component, the bitangent seed
        // the smaller of the other two.
        const double a[3] = {std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)};
        int first = 0;
        for (int i = 1; i < 3; ++i)
            if (a[i] < a[first])
                first = i;
        int second = -1;
        for (int i = 0; i < 3; ++i)
            if (i != first && (second < 0 || a[i] < a[second]))
                second = i;
        D3 seedT{0, 0, 0}, seedB{0, 0, 0};
        (&seedT.x)[first] = 1;
        (&seedB.x)[second] = 1;
        const D3 v = seedT - n * n.Dot(seedT);
        u = NormalizeOrZero(v, 0.00001);
        bitangent = NormalizeOrZero(seedB - n * n.Dot(seedB) - u * seedB.Dot(v), 0.00001);
    }
    else
        bitangent = NormalizeOrZero(bPerp, 0.0000000001);
    const float w = bitangent.Dot(n.Cross(u)) > 0 ? 1.0f : -1.0f;
    return Vector4f(float(u.x), float(u.y), float(u.z), w);
}
