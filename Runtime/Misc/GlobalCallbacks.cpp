// Static storage of the engine-wide hook lists. They are constant (zero) initialised by the loader, so
// nothing here depends on the order of static constructors.
#include "Runtime/Misc/GlobalCallbacks.h"

static_assert(sizeof(GlobalCallbacks) == kGlobalCallbacksMemberCount * sizeof(GlobalCallbacks::Plain),
              "GlobalCallbacks holds exactly 62 callback arrays");

namespace GlobalCallbacksStorage
{
constinit GlobalCallbacks gGlobalCallbacks;
} // namespace GlobalCallbacksStorage

GlobalCallbacks& GlobalCallbacks::Get()
{
    return GlobalCallbacksStorage::gGlobalCallbacks;
}
