#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace GameManagerTableInternals
{
const char* const kManagerSlotClassNames[] = {
    "PlayerSettings",
    "InputManager",
    "TagManager",
    "AudioManager",
    "ScriptMapper",
    "MonoManager",
    "GraphicsSettings",
    "TimeManager",
    "DelayedCallManager",
    "PhysicsManager",
    "BuildSettings",
    "QualitySettings",
    "ResourceManager",
    "NetworkManager",
    "MasterServerInterface",
    "NavMeshProjectSettings",
    "Physics2DSettings",
    "ClusterInputManager",
    "RuntimeInitializeOnLoadManager",
    "CloudWebServicesManager",
    "VelmoAnalyticsManager",
    "VelmoConnectSettings",
    "CrashReportManager",
    "PerformanceReportingManager",
    "OcclusionCullingSettings",
    "RenderSettings",
    "LightmapSettings",
    "NavMeshSettings",
};
static_assert(sizeof(kManagerSlotClassNames) / sizeof(kManagerSlotClassNames[0]) == kManagerSlotCount,
              "one class name per manager slot");
} // namespace GameManagerTableInternals

GameManager* GameManagerTable::s_Managers[kManagerSlotCount] = {};
const RuntimeTypeRecord* GameManagerTable::s_Types[kManagerSlotCount] = {};

const char* GameManagerTable::GetSlotClassName(int slot)
{
    return GameManagerTableInternals::kManagerSlotClassNames[slot];
}

bool GameManagerTable::SetManager(int slot, GameManager* manager)
{
    if (manager != nullptr && (s_Types[slot] == nullptr || !manager->IsDerivedFrom(s_Types[slot])))
    {
        core::string message = FormatString("Manager slot %d expects a %s; a %s cannot be stored there.",
                                            slot, GetSlotClassName(slot), manager->GetClassName());
        ErrorStringObject(message.c_str(), manager->GetInstanceID());
        return false;
    }
    s_Managers[slot] = manager;
    return true;
}

void GameManagerTable::FindManagerTypes(const TypeRegistry& registry)
{
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        s_Types[slot] = registry.FindTypeByName(GetSlotClassName(slot), false);
}

void GameManagerTable::FindManagerTypes()
{
    FindManagerTypes(GetTypeRegistry());
}
