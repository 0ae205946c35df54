// Static storage of the engine-wide hook lists and of the player loop's slot table. Both are constant
// (zero) initialised by the loader, so nothing here depends on the order of static constructors.
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopSlotTable.h"

static_assert(sizeof(GlobalCallbacks) == kGlobalCallbacksMemberCount * sizeof(GlobalCallbacks::Plain),
              "GlobalCallbacks holds exactly 62 callback arrays");

namespace GlobalCallbacksStorage
{
constinit GlobalCallbacks gGlobalCallbacks;
constinit PlayerLoopSlotTable gPlayerLoopSlotTable{};
} // namespace GlobalCallbacksStorage

GlobalCallbacks& GlobalCallbacks::Get()
{
    return GlobalCallbacksStorage::gGlobalCallbacks;
}

PlayerLoopSlotTable& GetPlayerLoopSlotTable()
{
    return GlobalCallbacksStorage::gPlayerLoopSlotTable;
}
