#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

void QuaternionToAxisAngle(const Quaternionf& q, Vector3f* axis, float* angle)
{
    const float w = Clamp(q.w, -1.0f, 1.0f);
    *angle = 2.0f * std::acos(w);
    const float s = std::sqrt(1.0f - w * w);
    if (s > kNormalizeEpsilon)
        *axis = Vector3f(q.x, q.y, q.z) / s;
    else
        *axis = Vector3f::xAxis;
}

Quaternionf EulerToQuaternion(const Vector3f& euler, int order)
{
    const Quaternionf qx(std::sin(euler.x * 0.5f), 0.0f, 0.0f, std::cos(euler.x * 0.5f));
    const Quaternionf qy(0.0f, std::sin(euler.y * 0.5f), 0.0f, std::cos(euler.y * 0.5f));
    const Quaternionf qz(0.0f, 0.0f, std::sin(euler.z * 0.5f), std::cos(euler.z * 0.5f));
    switch (order)
    {
    case kOrderXYZ:
        return QuaternionMultiply3(qz, qy, qx);
    case kOrderXZY:
        return QuaternionMultiply3(qy, qz, qx);
    case kOrderYZX:
        return QuaternionMultiply3(qx, qz, qy);
    case kOrderYXZ:
        return QuaternionMultiply3(qz, qx, qy);
    case kOrderZXY:
        return QuaternionMultiply3(qy, qx, qz);
    case kOrderZYX:
        return QuaternionMultiply3(qx, qy, qz);
    default:
        return Quaternionf::identity();
    }
}

namespace QuaternionEuler
{
// Half-argument of the arcsine at or beyond which the rotation is at the pole.
constexpr float kPoleThreshold = 0.499999f;

// Arcsine of 2a, the argument clamped to [-1, 1], evaluated in double precision.
inline float ArcSineOfTwice(float a)
{
    return (float)std::asin((double)Clamp(2.0f * a, -1.0f, 1.0f));
}

inline bool AtPole(float a)
{
    return std::fabs(a) >= kPoleThreshold;
}

// The angle of the combined rotation about the two outer axes at the pole.
inline float PoleAngle(float a, float b, float c, float d)
{
    return std::atan2(a * d + b * c, b * d - a * c);
}
}

Vector3f QuaternionToEuler(const Quaternionf& q, int order)
{
    using namespace QuaternionEuler;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    const float xy = x * y, xz = x * z, xw = x * w, yz = y * z, yw = y * w, zw = z * w;
    switch (order)
    {
    case kOrderXYZ:
    {
        const float a = xz - yw;
        if (AtPole(a))
            return Vector3f(0.0f, -ArcSineOfTwice(a), PoleAngle(a, yz + xw, xz + yw, xw - yz));
        return Vector3f(std::atan2(2.0f * (yz + xw), ww - xx - yy + zz), -ArcSineOfTwice(a),
                        std::atan2(2.0f * (xy + zw), ww + xx - yy - zz));
    }
    case kOrderXZY:
    {
        const float a = xy + zw;
        if (AtPole(a))
            return Vector3f(0.0f, PoleAngle(a, xw - yz, xy - zw, yz + xw), ArcSineOfTwice(a));
        return Vector3f(std::atan2(2.0f * (xw - yz), ww - xx + yy - zz),
                        std::atan2(2.0f * (yw - xz), ww + xx - yy - zz), ArcSineOfTwice(a));
    }
    case kOrderYZX:
    {
        const float a = xy - zw;
        if (AtPole(a))
            return Vector3f(PoleAngle(a, xz + yw, xy + zw, yw - xz), 0.0f, -ArcSineOfTwice(a));
        return Vector3f(std::atan2(2.0f * (yz + xw), ww - xx + yy - zz),
                        std::atan2(2.0f * (xz + yw), ww + xx - yy - zz), -ArcSineOfTwice(a));
    }
    case kOrderYXZ:
    {
        const float a = yz + xw;
        if (AtPole(a))
            return Vector3f(ArcSineOfTwice(a), 0.0f, PoleAngle(a, yw - xz, yz - xw, xz + yw));
        return Vector3f(ArcSineOfTwice(a), std::atan2(2.0f * (yw - xz), ww - xx - yy + zz),
                        std::atan2(2.0f * (zw - xy), ww - xx + yy - zz));
    }
    case kOrderZXY:
    {
        const float a = yz - xw;
        if (AtPole(a))
        {
            const float b = xy + zw, c = xy - zw, d = yz + xw;
            return Vector3f(-ArcSineOfTwice(a), std::atan2(b * d - a * c, -(a * d + b * c)), 0.0f);
        }
        return Vector3f(-ArcSineOfTwice(a), std::atan2(2.0f * (xz + yw), ww - xx - yy + zz),
                        std::atan2(2.0f * (xy + zw), ww - xx + yy - zz));
    }
    case kOrderZYX:
    {
        const float a = xz + yw;
        if (AtPole(a))
            return Vector3f(PoleAngle(a, zw - xy, xz - yw, xy + zw), ArcSineOfTwice(a), 0.0f);
        return Vector3f(std::atan2(2.0f * (xw - yz), ww - xx - yy + zz), ArcSineOfTwice(a),
                        std::atan2(2.0f * (zw - xy), ww + xx - yy - zz));
    }
    default:
        return Vector3f::zero;
    }
}

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    Quaternionf end = b;
    float d = Dot(a, b);
    if (d < 0.0f)
    {
        end = -end;
        d = -d;
    }
    if (d < 0.95f)
    {
        const float angle = std::acos(d);
        const float invSin = 1.0f / std::sin(angle);
        return (a * std::sin((1.0f - t) * angle) + end * std::sin(t * angle)) * invSin;
    }
    return Normalize(a + (end - a) * t);
}

Quaternionf Lerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    const Quaternionf end = Dot(a, b) < 0.0f ? -b : b;
    return NormalizeSafe(a + (end - a) * t);
}

float AngularDistance(const Quaternionf& a, const Quaternionf& b)
{
    return 2.0f * std::acos(FloatMin(std::fabs(Dot(a, b)), 1.0f));
}

Quaternionf MatrixToQuaternion(const Matrix3x3f& m)
{
    Quaternionf q;
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        const float r = std::sqrt(trace + 1.0f);
        q.w = r * 0.5f;
        const float f = 0.5f / r;
        q.x = f * (m.Get(2, 1) - m.Get(1, 2));
        q.y = f * (m.Get(0, 2) - m.Get(2, 0));
        q.z = f * (m.Get(1, 0) - m.Get(0, 1));
    }
    else
    {
        int i = m.Get(0, 0) < m.Get(1, 1) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        const float r = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = r * 0.5f;
        const float f = 0.5f / r;
        q.w = f * (m.Get(k, j) - m.Get(j, k));
        q[j] = f * (m.Get(j, i) + m.Get(i, j));
        q[k] = f * (m.Get(k, i) + m.Get(i, k));
    }
    return Normalize(q);
}

Quaternionf MatrixToQuaternion(const Matrix4x4f& m)
{
    return MatrixToQuaternion(Matrix3x3f(m));
}

Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to)
{
    const float fromLength = Magnitude(from), toLength = Magnitude(to);
    if (fromLength < 0.00001f || toLength < 0.00001f)
        return Quaternionf::identity();
    return MatrixToQuaternion(FromToRotationMatrix(from / fromLength, to / toLength));
}

bool LookRotation(const Vector3f& forward, const Vector3f& up, Quaternionf* q)
{
    Matrix3x3f m;
    if (!LookRotationMatrix(forward, up, &m))
        return false;
    *q = MatrixToQuaternion(m);
    return true;
}
