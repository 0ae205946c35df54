#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Matrix3x3.h"

namespace Vector3Rotation
{
constexpr float kMinLength = 0.00001f;
constexpr float kParallelDot = 0.99999f;
}

Vector3f OrthoNormalVector(const Vector3f& n)
{
    if (std::fabs(n.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    const float sqr = n.x * n.x + n.y * n.y;
    if (sqr == 0.0f)
        return Vector3f::xAxis;
    const float k = 1.0f / std::sqrt(sqr);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

void OrthoNormalize(Vector3f* normal, Vector3f* tangent)
{
    using namespace Vector3Rotation;
    const float normalLength = Magnitude(*normal);
    *normal = normalLength > kMinLength ? *normal / normalLength : Vector3f::xAxis;

    *tangent -= *normal * Dot(*normal, *tangent);
    const float tangentLength = Magnitude(*tangent);
    *tangent = tangentLength < kMinLength ? OrthoNormalVector(*normal) : *tangent / tangentLength;
}

void OrthoNormalize(Vector3f* normal, Vector3f* tangent, Vector3f* binormal)
{
    using namespace Vector3Rotation;
    const float normalLength = Magnitude(*normal);
    *normal = normalLength > kMinLength ? *normal / normalLength : Vector3f::xAxis;

    *tangent -= *normal * Dot(*normal, *tangent);
    const float tangentLength = Magnitude(*tangent);
    *tangent = tangentLength > kMinLength ? *tangent / tangentLength : OrthoNormalVector(*normal);

    const float alongTangent = Dot(*tangent, *binormal);
    const float alongNormal = Dot(*normal, *binormal);
    *binormal -= *tangent * alongTangent + *normal * alongNormal;
    const float binormalLength = Magnitude(*binormal);
    *binormal = binormalLength > kMinLength ? *binormal / binormalLength : Cross(*normal, *tangent);
}

Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDelta)
{
    const Vector3f delta = target - current;
    const float sqrDistance = SqrMagnitude(delta);
    if (sqrDistance > maxDelta * maxDelta)
    {
        const float distance = std::sqrt(sqrDistance);
        if (distance > Vector3Rotation::kMinLength)
            return current + delta / distance * maxDelta;
        return current;
    }
    return target;
}

Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta,
                       float maxMagnitudeDelta)
{
    using namespace Vector3Rotation;
    const float currentLength = Magnitude(current);
    const float targetLength = Magnitude(target);
    if (currentLength <= kMinLength || targetLength <= kMinLength)
        return MoveTowards(current, target, maxMagnitudeDelta);

    const Vector3f currentDir = current / currentLength;
    const Vector3f targetDir = target / targetLength;
    const float d = Dot(currentDir, targetDir);
    if (d > kParallelDot)
        return MoveTowards(current, target, maxMagnitudeDelta);

    Vector3f axis;
    float angle;
    if (d < -kParallelDot)
    {
        axis = OrthoNormalVector(currentDir);
        angle = maxRadiansDelta;
    }
    else
    {
        axis = Normalize(Cross(currentDir, targetDir));
        angle = FloatMin(std::acos(d), maxRadiansDelta);
    }
    const Vector3f direction = AxisAngleToMatrix(axis, angle).MultiplyVector3(currentDir);

    const float difference = targetLength - currentLength;
    const float length = difference > 0.0f ? currentLength + FloatMin(maxMagnitudeDelta, difference)
                                           : currentLength - FloatMin(maxMagnitudeDelta, -difference);
    return direction * length;
}

Vector3f SlerpVector(const Vector3f& a, const Vector3f& b, float t)
{
    using namespace Vector3Rotation;
    const float aLength = Magnitude(a);
    const float bLength = Magnitude(b);
    if (aLength < kMinLength || bLength < kMinLength)
        return a * (1.0f - t) + b * t;
    const float d = Dot(a, b) / (aLength * bLength);
    if (d > kParallelDot)
        return a * (1.0f - t) + b * t;

    const Vector3f aDir = a / aLength;
    Vector3f axis;
    float angle;
    if (d < -kParallelDot)
    {
        axis = OrthoNormalVector(aDir);
        angle = t * kPI;
    }
    else
    {
        axis = Normalize(Cross(a, b));
        angle = std::acos(d) * t;
    }
    const Vector3f direction = AxisAngleToMatrix(axis, angle).MultiplyVector3(aDir);
    return direction * ((1.0f - t) * aLength + t * bLength);
}

Vector3f NormalizeRobust(const Vector3f& v, float epsilon, float* outInverseLength)
{
    Vector3f c = v;
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(c[i]) <= epsilon)
            c[i] = 0.0f;
    }
    int major = 0;
    for (int i = 1; i < 3; ++i)
    {
        if (std::fabs(c[i]) > std::fabs(c[major]))
            major = i;
    }
    const float m = std::fabs(c[major]);
    if (m == 0.0f)
    {
        *outInverseLength = 0.0f;
        return Vector3f::yAxis;
    }
    const int i1 = (major + 1) % 3, i2 = (major + 2) % 3;
    const float r1 = c[i1] / m, r2 = c[i2] / m;
    const float g = (float)(1.0 / std::sqrt((double)(r1 * r1 + r2 * r2 + 1.0f)));
    Vector3f result;
    result[major] = c[major] < 0.0f ? -g : g;
    result[i1] = r1 * g;
    result[i2] = r2 * g;
    *outInverseLength = g / m;
    return result;
}

Vector3f NormalizeRobust(const Vector3f& v, float epsilon)
{
    float inverseLength;
    return NormalizeRobust(v, epsilon, &inverseLength);
}
