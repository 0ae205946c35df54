#include "Runtime/BaseClasses/GlobalManagerLoading.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/StringFormat.h"

namespace GlobalManagerLoadingInternals
{
PreloadDataInstanceIDsFunction gPreloadDataInstanceIDs = nullptr;

const int kEarlyManagerSlots[] = {
    kManagerSlotPlayerSettings,   kManagerSlotInputManager,    kManagerSlotBuildSettings,
    kManagerSlotGraphicsSettings, kManagerSlotQualitySettings, kManagerSlotRuntimeInitializeOnLoadManager,
};

Object* LoadFileObject(const char* path, int64_t localIdentifier)
{
    return Object::IDToPointer(GetPersistentManager().InstanceIDForFileObject(path, localIdentifier));
}

core::string FailedToLoadManagerText(int slot)
{
    const RuntimeTypeRecord* type = GameManagerTable::GetManagerType(slot);
    const char* name = type != nullptr ? type->className : GameManagerTable::GetSlotClassName(slot);
    return FormatString(
        "Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built "
        "with mismatching\r\neditor and platform support versions.",
        name, slot);
}
} // namespace GlobalManagerLoadingInternals

using namespace GlobalManagerLoadingInternals;

void SetPreloadDataInstanceIDsFunction(PreloadDataInstanceIDsFunction function)
{
    gPreloadDataInstanceIDs = function;
}

core::string LoadEarlyGlobalManagers(const char* path)
{
    GameManager** table = GameManagerTable::GetTable();
    for (int slot : kEarlyManagerSlots)
    {
        Object* object = LoadFileObject(path, slot + 1);
        if (object == nullptr)
        {
            table[slot] = nullptr;
            return FailedToLoadManagerText(slot);
        }
        // An object of another class stops the start-up; the slot is left empty rather than holding an
        // object that readers of the slot would take for its manager.
        const RuntimeTypeRecord* type = GameManagerTable::GetManagerType(slot);
        if (type == nullptr || !object->IsDerivedFrom(type))
        {
            table[slot] = nullptr;
            return FailedToLoadManagerText(slot);
        }
        table[slot] = static_cast<GameManager*>(object);
    }
    return core::string();
}

core::string LoadAllGlobalManagers(const char* managersPath, const char* preloadPath, uint32_t slotMask)
{
    GameManager** table = GameManagerTable::GetTable();
    for (int slot = 0; slot < kGlobalManagerSlotCount; ++slot)
    {
        const RuntimeTypeRecord* type = GameManagerTable::GetManagerType(slot);
        if ((slotMask & (1u << slot)) == 0 || type == nullptr)
            continue;
        Object* object = LoadFileObject(managersPath, slot + 1);
        // A slot holds null or an object of its class; an object of another class is reported and left
        // out, so that the slot's typed getter never hands it out.
        const bool matches = object != nullptr && object->IsDerivedFrom(type);
        if (object != nullptr && !matches)
            ErrorString(FailedToLoadManagerText(slot).c_str());
        table[slot] = matches ? static_cast<GameManager*>(object) : nullptr;
    }

    const RuntimeTypeRecord* preloadType =
        HasTypeRegistry() ? GetTypeRegistry().FindTypeByName("PreloadData", false) : nullptr;
    Object* preload = LoadFileObject(preloadPath, 1);
    if (preload == nullptr || preloadType == nullptr || !preload->IsDerivedFrom(preloadType))
        return core::string("PreloadData is missing. It should always be there.");

    dynamic_array<int> instanceIDs(kMemTempAlloc);
    if (gPreloadDataInstanceIDs != nullptr)
        gPreloadDataInstanceIDs(*preload, instanceIDs);
    PersistentManager& persistentManager = GetPersistentManager();
    persistentManager.LoadObjects(instanceIDs.data(), instanceIDs.size());
    if (persistentManager.FinishLoadingFile(preloadPath) != 0)
        return core::string("PlayerInitEngineGraphics: Loading game manager assets failed");
    return core::string();
}
