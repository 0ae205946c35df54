// The engine-wide callback unit's entry in the module registration: it has no work at any life-cycle
// point, but registers like every module.
#include "Runtime/Misc/EngineLifecycleCallbacks.h"

namespace
{
void GlobalCallbacksModuleNothing(EngineLifecycleCallbacks&)
{
}
} // namespace

void RegisterModule_GlobalCallbacks()
{
    EngineLifecycleCallbacks& record = GetEngineLifecycleCallbacks();
    record.secondaryCallbacks.Register(&GlobalCallbacksModuleNothing);
    record.initCallbacks.Register(&GlobalCallbacksModuleNothing);
    record.shutdownCallbacks.Register(&GlobalCallbacksModuleNothing);
}
