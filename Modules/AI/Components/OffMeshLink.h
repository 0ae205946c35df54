#pragma once
// A behaviour that joins the positions of two transforms by an off-mesh connection of the nav mesh (a
// jump, a ladder, a gap). It registers with the nav mesh manager, which rebuilds the connection when asked
// or, with automatic updates, when an end transform moved further than a threshold.
#include <cstdint>

#include "Modules/AI/NavMesh/NavMeshTypes.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/Transform.h"

namespace Nav
{

class OffMeshLink : public Behaviour
{
    VELMO_DECLARE_OBJECT(OffMeshLink, Behaviour)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    OffMeshLink(MemLabelId label, ObjectCreationMode mode);
    ~OffMeshLink() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void UpdatePositions();
    void AddLink();
    void RemoveLink();
    bool HasMovedEnds() const;
    void UpdateMovedPositions();
    void OnNavMeshAdded();
    void OnNavMeshCleanup() { RemoveLink(); }

    void SetActivated(bool activated);
    bool GetActivated() const { return m_Activated; }
    void SetCostOverride(float cost);
    float GetCostOverride() const { return m_CostOverride; }
    void SetBiDirectional(bool value) { m_BiDirectional = value; }
    bool GetBiDirectional() const { return m_BiDirectional; }
    // Areas outside 0-31 are refused with an error.
    void SetArea(uint32_t area);
    uint32_t GetArea() const { return m_AreaIndex; }
    void SetAgentTypeID(int32_t id) { m_AgentTypeID = id; }
    void SetAutoUpdatePositions(bool value) { m_AutoUpdatePositions = value; }
    void SetStartTransform(Transform* transform);
    void SetEndTransform(Transform* transform);
    bool GetOccupied() const { return false; } // no crowd crosses links yet
    NavMeshPolyRef GetLinkHandle() const { return m_LinkHandle; }
    int32_t& ManagerHandle() { return m_ManagerHandle; }
    const Vector3f& GetLastStartPosition() const { return m_LastStartPosition; }
    float GetUpdateThreshold() const { return m_UpdateThreshold; }

  private:
    NavMeshPolyRef m_LinkHandle = 0;
    PPtr<Transform> m_Start;
    PPtr<Transform> m_End;
    Vector3f m_LastEndPosition = Vector3f::infinityVec;
    Vector3f m_LastStartPosition = Vector3f::infinityVec;
    float m_UpdateThreshold = 0.5f;
    float m_CostOverride = -1.0f;
    uint32_t m_AreaIndex = 0;
    int32_t m_AgentTypeID = 0;
    int32_t m_ManagerHandle = -1;
    bool m_AutoUpdatePositions = false;
    bool m_NeedsRebuild = false;
    bool m_BiDirectional = true;
    bool m_Activated = true;
};

} // namespace Nav
