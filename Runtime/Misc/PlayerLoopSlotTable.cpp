// Storage and registration of the player loop's slot table. The table is constant (zero) initialised
// by the loader, so modules may fill slots from their own static initialisation.
#include "Runtime/Misc/PlayerLoopSlotTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace PlayerLoopSlotTableInternals
{
constinit PlayerLoopSlotTable gPlayerLoopSlotTable{};

const char* const kSlotNames[] = {
    "MotionFrame",
    "InputUpdate",
    "VRModuleUpdate",
    "ConnectHeartbeat",
    "CloudServicesUpdate",
    "WebRequestPump",
    "MainThreadJobs",
    "TempRenderTextureCollect",
    "PreloadIntegration",
    "SubstanceUpdate",
    "RectTransformUpdate",
    "CanvasRectTransformsEarly",
    "DelayedCallsStartup",
    "DeferredEngineMessages",
    "DirectorFrameStart",
    "Physics3DResetInterpolation",
    "SpriteAtlasUpdate",
    "VRUpdateEarly",
    "PerformanceSampler",
    "DirectorFixedStepStart",
    "AudioFixedUpdate",
    "ScriptsFixedUpdate",
    "DirectorPhase0",
    "LegacyAnimationFixed",
    "VRUpdateFixed",
    "Physics3DFixedStep",
    "Physics2DFixedStep",
    "DirectorPhase1",
    "DelayedCallsFixed",
    "DelayedCallsMask16",
    "Physics3DInterpolate",
    "Physics2DFrame",
    "GUIInput",
    "SendMouseEvents",
    "NavigationPreUpdate",
    "TreeWindUpdate",
    "VideoUpdate",
    "ScriptsUpdate",
    "DirectorPhase2",
    "DelayedCallsUpdate",
    "DirectorPhase3To4",
    "SyncContextTasks",
    "NavigationPostUpdate",
    "LegacyAnimationFrame",
    "NetworkUpdate",
    "MasterServerUpdate",
    "ParticlesBegin",
    "ScriptsLateUpdate",
    "FrameBeginHooks",
    "DirectorPhase5",
    "DelayedCallsLate",
    "ClothStart",
    "CanvasRectTransformsLate",
    "CanvasPlaceAndUpdate",
    "AudioUpdate",
    "LegacyParticles",
    "ParticlesEnd",
    "CustomRenderTextures",
    "UpdateAllRenderers",
    "GIUpdate",
    "Skinning",
    "NativeMessages",
    "SortingGroups",
    "VideoTextures",
    "VideoRenderTextures",
    "ClothFinish",
    "TextMeshPurge",
    "DirectorPhase6",
    "CanvasEmitGeometry",
    "BeforeRender",
    "Render",
    "VREndFrame",
    "RenderBookkeeping",
    "DelayedCallsEndOfFrame",
    "ScreenCapture",
    "Present",
    "VRPostPresent",
    "ShaderPendingChanges",
    "InputEndFrame",
    "EndOfFrameCallbacks",
    "GameCenterCallback",
    "MemoryFrameMaintenance",
};
static_assert(sizeof(kSlotNames) / sizeof(kSlotNames[0]) == kPlayerLoopSlotCount,
              "one name per player loop slot");
static_assert(sizeof(PlayerLoopSlotTable) == kPlayerLoopSlotCount * sizeof(PlayerLoopSlotFunction),
              "the table holds one function pointer per slot");

PlayerLoopSlotFunction& SlotEntry(PlayerLoopSlot slot)
{
    return gPlayerLoopSlotTable.slots[PlayerLoopSlotIndex(slot)];
}
} // namespace PlayerLoopSlotTableInternals

using namespace PlayerLoopSlotTableInternals;

PlayerLoopSlotTable& GetPlayerLoopSlotTable()
{
    return gPlayerLoopSlotTable;
}

const char* GetPlayerLoopSlotName(PlayerLoopSlot slot)
{
    const int index = PlayerLoopSlotIndex(slot);
    return index >= 0 && index < kPlayerLoopSlotCount ? kSlotNames[index] : "<invalid slot>";
}

bool SetPlayerLoopSlot(PlayerLoopSlot slot, PlayerLoopSlotFunction function)
{
    if (function == nullptr)
        return false;
    PlayerLoopSlotFunction& entry = SlotEntry(slot);
    if (entry != nullptr && entry != function)
    {
        ErrorString(FormatString(kPlayerLoopSlotInUse, GetPlayerLoopSlotName(slot)).c_str());
        return false;
    }
    entry = function;
    return true;
}

void ClearPlayerLoopSlot(PlayerLoopSlot slot)
{
    SlotEntry(slot) = nullptr;
}

void ClearPlayerLoopSlot(PlayerLoopSlot slot, PlayerLoopSlotFunction expected)
{
    PlayerLoopSlotFunction& entry = SlotEntry(slot);
    if (entry == expected)
        entry = nullptr;
}

PlayerLoopSlotFunction GetPlayerLoopSlot(PlayerLoopSlot slot)
{
    return SlotEntry(slot);
}
