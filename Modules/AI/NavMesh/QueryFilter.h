#pragma once
// Which areas a query may use and what each costs.
#include <cstdint>

#include "Modules/AI/NavMesh/NavMesh.h"

namespace Nav
{

constexpr int kAreaCount = 32;

class QueryFilter
{
public:
    QueryFilter()
    {
        for (float& c : m_AreaCosts)
            c = 1.0f;
    }
    bool PassFilter(uint32_t flags) const { return (flags & m_AreaMask) != 0; }
    float GetAreaCost(uint32_t area) const { return area < (uint32_t)kAreaCount ? m_AreaCosts[area] : 1.0f; }
    void SetAreaCost(int area, float cost)
    {
        if (area >= 0 && area < kAreaCount)
            m_AreaCosts[area] = cost;
    }
    uint32_t GetAreaMask() const { return m_AreaMask; }
    void SetAreaMask(uint32_t mask) { m_AreaMask = mask; }
    int32_t GetTypeID() const { return m_TypeID; }
    void SetTypeID(int32_t id) { m_TypeID = id; }

    // A polygon costs its area's cost; a connection its cost override unless that is -1.
    float GetCost(const NavMesh& mesh, NavMeshPolyRef ref) const
    {
        if (IsOffMeshRef(ref))
        {
            const OffMeshConnection* con = mesh.GetOffMeshConnectionByRef(ref);
            if (con && con->costModifier != -1.0f)
                return con->costModifier;
        }
        return GetAreaCost(mesh.GetPolyArea(ref));
    }

private:
    float m_AreaCosts[kAreaCount];
    uint32_t m_AreaMask = 0xFFFFFFFFu;
    int32_t m_TypeID = 0;
};

} // namespace Nav
