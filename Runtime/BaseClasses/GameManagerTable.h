#pragma once
// The table of global managers: 28 fixed slots, each with the class its manager must have. Slots 0-23
// hold global managers (loaded from the player data at start-up), 24-27 the active scene's level
// managers. Manager access is one array read by slot constant; the table is main-thread only.
#include <cstdint>

class GameManager;
class TypeRegistry;
struct RuntimeTypeRecord;

enum ManagerSlot : int
{
    kManagerSlotPlayerSettings = 0,
    kManagerSlotInputManager = 1,
    kManagerSlotTagManager = 2,
    kManagerSlotAudioManager = 3,
    kManagerSlotScriptMapper = 4,
    kManagerSlotMonoManager = 5,
    kManagerSlotGraphicsSettings = 6,
    kManagerSlotTimeManager = 7,
    kManagerSlotDelayedCallManager = 8,
    kManagerSlotPhysicsManager = 9,
    kManagerSlotBuildSettings = 10,
    kManagerSlotQualitySettings = 11,
    kManagerSlotResourceManager = 12,
    kManagerSlotNetworkManager = 13,
    kManagerSlotMasterServerInterface = 14,
    kManagerSlotNavMeshProjectSettings = 15,
    kManagerSlotPhysics2DSettings = 16,
    // No class of this system serves this slot: it stays empty.
    kManagerSlotClusterInputManager = 17,
    kManagerSlotRuntimeInitializeOnLoadManager = 18,
    kManagerSlotCloudWebServicesManager = 19,
    kManagerSlotVelmoAnalyticsManager = 20,
    kManagerSlotVelmoConnectSettings = 21,
    kManagerSlotCrashReportManager = 22,
    kManagerSlotPerformanceReportingManager = 23,
    kManagerSlotOcclusionCullingSettings = 24,
    kManagerSlotRenderSettings = 25,
    kManagerSlotLightmapSettings = 26,
    kManagerSlotNavMeshSettings = 27,

    kGlobalManagerSlotCount = 24,
    kManagerSlotCount = 28,
};

class GameManagerTable
{
  public:
    // No range check: callers pass slot constants.
    static GameManager* GetManager(int slot) { return s_Managers[slot]; }
    static GameManager* GetManagerIfExists(int slot) { return s_Managers[slot]; }
    static bool HasManager(int slot) { return s_Managers[slot] != nullptr; }
    // Stores a manager (null empties the slot). A manager that is not of the slot's class is refused
    // with an error, so a slot holds null or an object of its class.
    static bool SetManager(int slot, GameManager* manager);
    // The 28 entries (for unloading or destroying all managers together).
    static GameManager** GetTable() { return s_Managers; }

    // The class name of each slot and its type record (null until FindManagerTypes, and for a class
    // the build does not have).
    static const char* GetSlotClassName(int slot);
    static const RuntimeTypeRecord* GetManagerType(int slot) { return s_Types[slot]; }
    // Looks each slot's class up by exact name (start-up, after the type indices exist).
    static void FindManagerTypes(const TypeRegistry& registry);
    static void FindManagerTypes();

  private:
    static GameManager* s_Managers[kManagerSlotCount];
    static const RuntimeTypeRecord* s_Types[kManagerSlotCount];
};
