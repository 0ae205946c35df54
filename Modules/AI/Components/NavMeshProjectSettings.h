#pragma once
// The project's navigation vocabularies: 32 areas (name and cost) and the agent types (a build settings
// record and a display name each, keyed by agent type id). Global manager slot 15.
#include <cstdint>
#include <vector>

#include "Modules/AI/NavMesh/NavMeshBuildSettings.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/CoreString.h"

namespace Nav
{

constexpr int kNavMeshAreaCount = 32;

struct NavMeshAreaData
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(NavMeshAreaData)
    core::string name;
    float cost = 1.0f;
};

class NavMeshProjectSettings : public GlobalGameManager
{
    VELMO_DECLARE_OBJECT(NavMeshProjectSettings, GlobalGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    NavMeshProjectSettings(MemLabelId label, ObjectCreationMode mode);
    ~NavMeshProjectSettings() override;
    void Reset() override;

    void SetAreaCost(uint32_t area, float cost);
    float GetAreaCost(uint32_t area) const;
    int GetAreaFromName(const core::string& name) const;
    const core::string& GetAreaName(uint32_t area) const
    {
        return m_Areas[area < kNavMeshAreaCount ? area : 0].name;
    }

    int32_t GetSettingsCount() const { return (int32_t)m_Settings.size(); }
    const NavMeshBuildSettings* GetSettingsByIndex(int32_t index) const;
    const NavMeshBuildSettings* GetSettingsByID(int32_t agentTypeID) const;
    const core::string* GetSettingsNameFromID(int32_t agentTypeID) const;
    NavMeshBuildSettings& CreateSettings();
    void RemoveSettings(int32_t agentTypeID);
    int32_t NewAgentTypeID();
    const core::string& GetSettingName(size_t index) const { return m_SettingNames[index]; }

  private:
    void Repair();

    NavMeshAreaData m_Areas[kNavMeshAreaCount];
    int32_t m_LastAgentTypeID = 0;
    std::vector<NavMeshBuildSettings> m_Settings;
    std::vector<core::string> m_SettingNames;
};

// The instance in global manager slot 15, or null.
NavMeshProjectSettings* GetNavMeshProjectSettingsIfExists();
// The agent type record of an id: false without project settings, else true with the record or null.
bool FindAgentSettings(int32_t agentTypeID, const NavMeshBuildSettings** record);

template <class TransferFunction> void NavMeshAreaData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(cost, "cost");
}

} // namespace Nav
