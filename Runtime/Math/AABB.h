#pragma once
// Axis-aligned box as centre and extent (half sizes).
#include "Runtime/Math/Vector3.h"

class MinMaxAABB;

class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent;

    constexpr AABB() : m_Center(), m_Extent() {}
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}
    explicit AABB(const MinMaxAABB& box);

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetExtent() const { return m_Extent; }
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }
    void SetCenterAndExtent(const Vector3f& center, const Vector3f& extent)
    {
        m_Center = center;
        m_Extent = extent;
    }
    void FromMinMax(const Vector3f& min, const Vector3f& max)
    {
        m_Center = (max + min) * 0.5f;
        m_Extent = (max - min) * 0.5f;
    }

    // Grows the extent by amount on every axis.
    void Expand(float amount) { m_Extent += Vector3f(amount, amount, amount); }
    // Smallest box holding this box and the point.
    void Encapsulate(const Vector3f& point);
    // The eight corners, x changing fastest, then y, then z.
    void GetCorners(Vector3f out[8]) const;
    // The point lies inside or on the box.
    bool Contains(const Vector3f& point) const;
    bool IsFinite() const { return ::IsFinite(m_Center) && ::IsFinite(m_Extent); }

    bool operator==(const AABB& b) const { return m_Center == b.m_Center && m_Extent == b.m_Extent; }
    bool operator!=(const AABB& b) const { return !(*this == b); }

    static const AABB zero;
};

inline constexpr AABB AABB::zero{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
