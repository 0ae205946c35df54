#pragma once
// Axis-aligned box as minimum and maximum corners. The empty box has minimum +infinity and maximum
// -infinity on every axis, so that encapsulating any point makes it that point.
#include "Runtime/Math/Vector3.h"

class AABB;

class MinMaxAABB
{
public:
    Vector3f m_Min;
    Vector3f m_Max;

    // The empty box.
    constexpr MinMaxAABB() : m_Min(HUGE_VALF, HUGE_VALF, HUGE_VALF), m_Max(-HUGE_VALF, -HUGE_VALF, -HUGE_VALF) {}
    constexpr MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxAABB(const AABB& box);

    void Init() { *this = MinMaxAABB(); }
    const Vector3f& GetMin() const { return m_Min; }
    const Vector3f& GetMax() const { return m_Max; }
    Vector3f GetCenter() const { return (m_Max + m_Min) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }
    Vector3f GetSize() const { return m_Max - m_Min; }

    void Encapsulate(const Vector3f& point)
    {
        m_Min = Min(m_Min, point);
        m_Max = Max(m_Max, point);
    }
    void Encapsulate(const MinMaxAABB& box)
    {
        m_Min = Min(m_Min, box.m_Min);
        m_Max = Max(m_Max, box.m_Max);
    }
    void Expand(float amount)
    {
        m_Min -= Vector3f(amount, amount, amount);
        m_Max += Vector3f(amount, amount, amount);
    }
    // Minimum at or below maximum on every axis (false for the empty box).
    bool IsValid() const { return m_Min.x <= m_Max.x && m_Min.y <= m_Max.y && m_Min.z <= m_Max.z; }
    bool Contains(const Vector3f& p) const
    {
        return m_Min.x <= p.x && p.x <= m_Max.x && m_Min.y <= p.y && p.y <= m_Max.y && m_Min.z <= p.z && p.z <= m_Max.z;
    }
    // The two boxes overlap or touch on all three axes.
    static bool Intersects(const MinMaxAABB& a, const MinMaxAABB& b)
    {
        return a.m_Min.x <= b.m_Max.x && a.m_Max.x >= b.m_Min.x && a.m_Min.y <= b.m_Max.y && a.m_Max.y >= b.m_Min.y &&
               a.m_Min.z <= b.m_Max.z && a.m_Max.z >= b.m_Min.z;
    }

    bool operator==(const MinMaxAABB& b) const { return m_Min == b.m_Min && m_Max == b.m_Max; }
    bool operator!=(const MinMaxAABB& b) const { return !(*this == b); }
};
