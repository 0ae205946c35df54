#pragma once
// The player loop's table of phase slots: one function pointer per named slot, called by the loop
// (Runtime/PlayerLoop/PlayerLoop.h) in the order of the enum, the fixed-step slots once per owed fixed
// step. A null slot is skipped. The table lives in static storage for the whole process and is null at
// load time, before the core phases and the modules fill it; it is written only on the main thread at
// start-up and shut-down (class initialisation and clean-up), so nothing locks it.
//
// This header is the registration side only, low enough for every layer to include: a module fills its
// slot from its class initialisation and clears it at clean-up.
//
//     SetPlayerLoopSlot(PlayerLoopSlot::RectTransformUpdate, &UI::RectTransform::UpdateAllRectTransforms);
//     ...
//     ClearPlayerLoopSlot(PlayerLoopSlot::RectTransformUpdate, &UI::RectTransform::UpdateAllRectTransforms);
#include <cstdint>

typedef void (*PlayerLoopSlotFunction)();

// One entry per slot, in the order the loop calls them. The groups: frame start (before the fixed
// steps), one fixed step (repeated per owed step), update, late update, before rendering, the render
// phase, end of frame.
enum class PlayerLoopSlot : uint8_t
{
    // Frame start.
    MotionFrame,
    InputUpdate,
    VRModuleUpdate,
    ConnectHeartbeat,
    CloudServicesUpdate,
    WebRequestPump,
    MainThreadJobs,
    TempRenderTextureCollect,
    PreloadIntegration,
    SubstanceUpdate,
    RectTransformUpdate,
    CanvasRectTransformsEarly,
    DelayedCallsStartup,
    DeferredEngineMessages,
    DirectorFrameStart,
    Physics3DResetInterpolation,
    SpriteAtlasUpdate,
    VRUpdateEarly,
    PerformanceSampler,
    // One fixed step.
    DirectorFixedStepStart,
    AudioFixedUpdate,
    ScriptsFixedUpdate,
    DirectorPhase0,
    LegacyAnimationFixed,
    VRUpdateFixed,
    Physics3DFixedStep,
    Physics2DFixedStep,
    DirectorPhase1,
    DelayedCallsFixed,
    DelayedCallsMask16,
    // Update.
    Physics3DInterpolate,
    Physics2DFrame,
    GUIInput,
    SendMouseEvents,
    NavigationPreUpdate,
    TreeWindUpdate,
    VideoUpdate,
    ScriptsUpdate,
    DirectorPhase2,
    DelayedCallsUpdate,
    DirectorPhase3To4,
    SyncContextTasks,
    // Late update.
    NavigationPostUpdate,
    LegacyAnimationFrame,
    NetworkUpdate,
    MasterServerUpdate,
    ParticlesBegin,
    ScriptsLateUpdate,
    // Before rendering.
    FrameBeginHooks,
    DirectorPhase5,
    DelayedCallsLate,
    ClothStart,
    CanvasRectTransformsLate,
    CanvasPlaceAndUpdate,
    AudioUpdate,
    LegacyParticles,
    ParticlesEnd,
    CustomRenderTextures,
    UpdateAllRenderers,
    GIUpdate,
    Skinning,
    NativeMessages,
    SortingGroups,
    VideoTextures,
    VideoRenderTextures,
    ClothFinish,
    TextMeshPurge,
    DirectorPhase6,
    CanvasEmitGeometry,
    BeforeRender,
    // The render phase.
    Render,
    // End of frame.
    VREndFrame,
    RenderBookkeeping,
    DelayedCallsEndOfFrame,
    ScreenCapture,
    Present,
    VRPostPresent,
    ShaderPendingChanges,
    InputEndFrame,
    EndOfFrameCallbacks,
    GameCenterCallback,
    MemoryFrameMaintenance,

    Count
};

inline constexpr int kPlayerLoopSlotCount = static_cast<int>(PlayerLoopSlot::Count);
// The slots of one fixed step: the loop repeats [first, last] once per owed step.
inline constexpr PlayerLoopSlot kFirstFixedStepSlot = PlayerLoopSlot::DirectorFixedStepStart;
inline constexpr PlayerLoopSlot kLastFixedStepSlot = PlayerLoopSlot::DelayedCallsMask16;
static_assert(kFirstFixedStepSlot < kLastFixedStepSlot && kLastFixedStepSlot < PlayerLoopSlot::Count,
              "the fixed step is a range of slots inside the table");

inline constexpr int PlayerLoopSlotIndex(PlayerLoopSlot slot)
{
    return static_cast<int>(slot);
}

// The message of a registration into an occupied slot (the slot's name in %s).
inline constexpr const char kPlayerLoopSlotInUse[] = "Player loop slot %s is already in use";

struct PlayerLoopSlotTable
{
    PlayerLoopSlotFunction slots[kPlayerLoopSlotCount];
};

// The process's table (the loop reads it directly).
PlayerLoopSlotTable& GetPlayerLoopSlotTable();

// The slot's name as the enum spells it ("RectTransformUpdate").
const char* GetPlayerLoopSlotName(PlayerLoopSlot slot);

// Fills an empty slot. A slot that holds another function keeps it: the registration is refused with
// the error kPlayerLoopSlotInUse and false is returned. Storing the function a slot already holds
// succeeds and changes nothing. A null function registers nothing (false); ClearPlayerLoopSlot empties.
bool SetPlayerLoopSlot(PlayerLoopSlot slot, PlayerLoopSlotFunction function);
// Empties the slot.
void ClearPlayerLoopSlot(PlayerLoopSlot slot);
// Empties the slot only while it holds this function (a module's clean-up leaves another's alone).
void ClearPlayerLoopSlot(PlayerLoopSlot slot, PlayerLoopSlotFunction expected);
PlayerLoopSlotFunction GetPlayerLoopSlot(PlayerLoopSlot slot);
