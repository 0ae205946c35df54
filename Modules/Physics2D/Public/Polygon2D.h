#pragma once
// Closed outline paths in a collider's local space ("m_Paths": paths of points, implicitly closed).
#include <vector>
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

struct Polygon2D
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(Polygon2D)
    std::vector<std::vector<Vector2f>> m_Paths;

    int GetPathCount() const { return static_cast<int>(m_Paths.size()); }
    void Clear() { m_Paths.clear(); }
    // Index 0 on an empty polygon adds the path; another index outside the paths logs an error and
    // changes nothing. False then.
    bool SetPath(int index, const std::vector<Vector2f>& points);
    // One path: a regular polygon of `sides` corners, the first at (offset.x, offset.y + scale.y).
    void GenerateRegularPolygon(int sides, const Vector2f& scale, const Vector2f& offset);
};
