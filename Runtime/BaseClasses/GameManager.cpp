#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

namespace GameManagerInternals
{
// The class name from the table of types by index (the object's own record while it has no index).
const char* ManagerClassName(const Object& manager)
{
    const RuntimeTypeRecord* record =
        HasTypeRegistry() ? GetTypeRegistry().GetTypeByIndex(manager.GetCachedTypeIndex()) : nullptr;
    return record != nullptr ? record->className : manager.GetType()->className;
}
} // namespace GameManagerInternals

void GameManager::CleanupBeforeDelete()
{
    GameManager** table = GameManagerTable::GetTable();
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        if (table[slot] == this)
            table[slot] = nullptr;
    Object::CleanupBeforeDelete();
}

const char* GlobalGameManager::GetName() const
{
    return GameManagerInternals::ManagerClassName(*this);
}

const char* LevelGameManager::GetName() const
{
    return GameManagerInternals::ManagerClassName(*this);
}
