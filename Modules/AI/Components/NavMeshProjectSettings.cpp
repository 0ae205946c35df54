#include "Modules/AI/Components/NavMeshProjectSettings.h"

#include <cstdio>

#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace Nav
{
namespace
{
constexpr int32_t kInitialAgentTypeSeed = -887442657; // 0xCB1AB31F

NavMeshBuildSettings DefaultAgentType()
{
    NavMeshBuildSettings s;
    s.agentTypeID = 0;
    s.agentClimb = 0.75f;
    return s;
}
} // namespace

NavMeshProjectSettings* GetNavMeshProjectSettingsIfExists()
{
    return static_cast<NavMeshProjectSettings*>(
        GameManagerTable::GetManagerIfExists(kManagerSlotNavMeshProjectSettings));
}

bool FindAgentSettings(int32_t agentTypeID, const NavMeshBuildSettings** record)
{
    const NavMeshProjectSettings* settings = GetNavMeshProjectSettingsIfExists();
    *record = settings ? settings->GetSettingsByID(agentTypeID) : nullptr;
    return settings != nullptr;
}

NavMeshProjectSettings::NavMeshProjectSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
}

NavMeshProjectSettings::~NavMeshProjectSettings() {}

void NavMeshProjectSettings::Reset()
{
    Super::Reset();
    for (NavMeshAreaData& area : m_Areas)
        area.cost = 1.0f;
    m_Areas[0].name = "Walkable";
    m_Areas[1].name = "Not Walkable";
    m_Areas[2].name = "Jump";
    m_Areas[2].cost = 2.0f;
    m_Settings.resize(1);
    m_Settings[0].agentClimb = 0.75f;
    m_SettingNames.resize(1);
    m_SettingNames[0] = "Humanoid";
    m_LastAgentTypeID = kInitialAgentTypeSeed;
}

void NavMeshProjectSettings::SetAreaCost(uint32_t area, float cost)
{
    if (area >= (uint32_t)kNavMeshAreaCount)
    {
        ErrorString("Index out of bounds");
        return;
    }
    m_Areas[area].cost = cost;
}

float NavMeshProjectSettings::GetAreaCost(uint32_t area) const
{
    if (area >= (uint32_t)kNavMeshAreaCount)
    {
        ErrorString("Index out of bounds");
        return 0.0f;
    }
    return m_Areas[area].cost;
}

int NavMeshProjectSettings::GetAreaFromName(const core::string& name) const
{
    for (int i = 0; i < kNavMeshAreaCount; ++i)
        if (m_Areas[i].name == name)
            return i;
    if (name == "Default")
    {
        WarningString("The area name 'Default' is obsolete, please use 'Walkable' instead.");
        return 0;
    }
    return -1;
}

const NavMeshBuildSettings* NavMeshProjectSettings::GetSettingsByIndex(int32_t index) const
{
    return index >= 0 && (size_t)index < m_Settings.size() ? &m_Settings[(size_t)index] : nullptr;
}

const NavMeshBuildSettings* NavMeshProjectSettings::GetSettingsByID(int32_t agentTypeID) const
{
    for (const NavMeshBuildSettings& s : m_Settings)
        if (s.agentTypeID == agentTypeID)
            return &s;
    return nullptr;
}

const core::string* NavMeshProjectSettings::GetSettingsNameFromID(int32_t agentTypeID) const
{
    for (size_t i = 0; i < m_Settings.size(); ++i)
        if (m_Settings[i].agentTypeID == agentTypeID)
            return i < m_SettingNames.size() ? &m_SettingNames[i] : nullptr;
    return nullptr;
}

int32_t NavMeshProjectSettings::NewAgentTypeID()
{
    uint32_t id = (uint32_t)m_LastAgentTypeID;
    for (;;)
    {
        id = id * 1664525u + 1013904223u;
        if ((int32_t)id == 0 || (int32_t)id == -1 || GetSettingsByID((int32_t)id))
            continue;
        break;
    }
    m_LastAgentTypeID = (int32_t)id;
    return m_LastAgentTypeID;
}

NavMeshBuildSettings& NavMeshProjectSettings::CreateSettings()
{
    NavMeshBuildSettings s;
    s.agentTypeID = NewAgentTypeID();
    m_Settings.push_back(s);
    core::string candidate = "New Agent";
    for (int counter = 0;;)
    {
        bool taken = false;
        for (const core::string& name : m_SettingNames)
            taken |= name == candidate;
        if (!taken)
            break;
        char text[32];
        std::snprintf(text, sizeof(text), "New Agent %d", ++counter);
        candidate = text;
    }
    m_SettingNames.push_back(candidate);
    return m_Settings.back();
}

void NavMeshProjectSettings::RemoveSettings(int32_t agentTypeID)
{
    if (agentTypeID == 0)
    {
        ErrorString("Default Agent type cannot be removed");
        return;
    }
    for (size_t i = 0; i < m_Settings.size(); ++i)
        if (m_Settings[i].agentTypeID == agentTypeID)
        {
            m_Settings.erase(m_Settings.begin() + (ptrdiff_t)i);
            if (i < m_SettingNames.size())
                m_SettingNames.erase(m_SettingNames.begin() + (ptrdiff_t)i);
            return;
        }
}

void NavMeshProjectSettings::Repair()
{
    if (m_Areas[0].name == "Default")
        m_Areas[0].name = "Walkable";
    if (m_SettingNames.empty())
        m_SettingNames.push_back(core::string());
    if (m_SettingNames[0].empty())
        m_SettingNames[0] = "Humanoid";
    if (m_Settings.empty() || m_Settings[0].agentTypeID != 0)
        m_Settings.insert(m_Settings.begin(), DefaultAgentType());
}

template <class TransferFunction> void NavMeshProjectSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    std::vector<NavMeshAreaData> areas(m_Areas, m_Areas + kNavMeshAreaCount);
    transfer.Transfer(areas, "areas");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // A short list keeps the later areas as they were; a long one is cut at 32.
        for (size_t i = 0; i < areas.size() && i < (size_t)kNavMeshAreaCount; ++i)
            m_Areas[i] = areas[i];
    }
    transfer.Transfer(m_LastAgentTypeID, "m_LastAgentTypeID");
    transfer.Transfer(m_Settings, "m_Settings");
    transfer.Align();
    transfer.Transfer(m_SettingNames, "m_SettingNames");
    transfer.Align();
    Repair();
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(NavMeshProjectSettings)

} // namespace Nav
