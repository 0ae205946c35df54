#pragma once
// Rotation quaternion (x, y, z, w), w the scalar part; the identity is (0, 0, 0, 1). Products are
// Hamilton products: a * b applies b first.
#include "Runtime/Math/Vector3.h"

class Matrix3x3f;
class Matrix4x4f;

struct Quaternionf
{
    float x, y, z, w;

    constexpr Quaternionf() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    static constexpr Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    void Set(float inX, float inY, float inZ, float inW) { x = inX; y = inY; z = inZ; w = inW; }

    Quaternionf& operator+=(const Quaternionf& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
    Quaternionf& operator-=(const Quaternionf& q) { x -= q.x; y -= q.y; z -= q.z; w -= q.w; return *this; }
    Quaternionf& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    Quaternionf& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
    Quaternionf& operator*=(const Quaternionf& q);
    Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }

    // Exact component comparison; use CompareApproximately or SameRotation for tolerance.
    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }
};

// Hamilton product a·b: the rotation b followed by a.
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                       a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                       a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

inline Quaternionf& Quaternionf::operator*=(const Quaternionf& q)
{
    *this = *this * q;
    return *this;
}

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Quaternionf operator*(const Quaternionf& q, float s) { return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s); }
inline Quaternionf operator*(float s, const Quaternionf& q) { return q * s; }
inline Quaternionf operator/(const Quaternionf& q, float s) { return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s); }

// Four-component dot product.
inline float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float SqrMagnitude(const Quaternionf& q) { return Dot(q, q); }
inline float Magnitude(const Quaternionf& q) { return std::sqrt(SqrMagnitude(q)); }
inline Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }

// Divided by its length; no check for zero length.
inline Quaternionf Normalize(const Quaternionf& q) { return q / Magnitude(q); }

// Divided by its length, or the identity when the length is at most kNormalizeEpsilon.
inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    float mag = Magnitude(q);
    return mag > kNormalizeEpsilon ? q / mag : Quaternionf::identity();
}

// Multiplicative inverse (the conjugate for unit quaternions); the identity for a zero quaternion.
inline Quaternionf Inverse(const Quaternionf& q)
{
    float sqr = SqrMagnitude(q);
    return sqr > 0.0f ? Conjugate(q) / sqr : Quaternionf::identity();
}

// Component-wise comparison with tolerance.
inline bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float epsilon = kCompareEpsilon)
{
    return CompareApproximately(a.x, b.x, epsilon) && CompareApproximately(a.y, b.y, epsilon) &&
           CompareApproximately(a.z, b.z, epsilon) && CompareApproximately(a.w, b.w, epsilon);
}

// True when a and b are the same rotation within epsilon per component (q and -q are equal).
inline bool SameRotation(const Quaternionf& a, const Quaternionf& b, float epsilon = kCompareEpsilon)
{
    return CompareApproximately(a, b, epsilon) || CompareApproximately(a, -b, epsilon);
}

inline bool IsFinite(const Quaternionf& q) { return IsFinite(q.x) && IsFinite(q.y) && IsFinite(q.z) && IsFinite(q.w); }

// v rotated by the unit quaternion q (the matrix of QuaternionToMatrix3x3 applied to v).
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return Vector3f((1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                    (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
                    (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z);
}

inline Vector3f operator*(const Quaternionf& q, const Vector3f& v) { return RotateVectorByQuat(q, v); }

// Rotation by angle radians about a unit axis.
inline Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle)
{
    float half = angle * 0.5f;
    float s = std::sin(half);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

// Axis and angle (radians) of a unit quaternion; the x axis and angle 0 for the identity.
void QuaternionToAxisAngle(const Quaternionf& q, Vector3f* axis, float* angle);

// a·b·c.
inline Quaternionf QuaternionMultiply3(const Quaternionf& a, const Quaternionf& b, const Quaternionf& c)
{
    return a * b * c;
}

// Euler rotation orders: the order in which the axis rotations are applied, first to last.
enum RotationOrder
{
    kOrderXYZ = 0,
    kOrderXZY = 1,
    kOrderYZX = 2,
    kOrderYXZ = 3,
    kOrderZXY = 4,
    kOrderZYX = 5,
    kRotationOrderCount = 6,
    kDefaultRotationOrder = kOrderZXY,
};

// Euler angles (radians about x, y and z) to a unit quaternion for the given order (0 to 5).
Quaternionf EulerToQuaternion(const Vector3f& euler, int order = kDefaultRotationOrder);
// Euler angles (radians) of a unit quaternion for the given order (0 to 5).
Vector3f QuaternionToEuler(const Quaternionf& q, int order = kDefaultRotationOrder);

// Spherical interpolation along the shorter arc; t is not clamped.
Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);
// Normalised linear interpolation along the shorter arc; t is not clamped.
Quaternionf Lerp(const Quaternionf& a, const Quaternionf& b, float t);
// Angle in radians between two unit quaternions' rotations.
float AngularDistance(const Quaternionf& a, const Quaternionf& b);

// Unit quaternion of a rotation matrix.
Quaternionf MatrixToQuaternion(const Matrix3x3f& m);
// Unit quaternion of the upper 3x3 of m, taken as a rotation (not orthonormalised first).
Quaternionf MatrixToQuaternion(const Matrix4x4f& m);

// Rotation turning direction from onto direction to; the identity when either is shorter than
// 0.00001.
Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to);

// Rotation whose z axis looks along forward with its y axis towards up. False (q untouched) when
// forward is zero or parallel to up.
bool LookRotation(const Vector3f& forward, const Vector3f& up, Quaternionf* q);
