#include "Runtime/Misc/EngineLifecycleCallbacks.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Constant-initialised, so modules may add themselves from their static initialisation in any order.
constinit CallbackArray<void()> gStaticModuleRegistrations;
constinit CallbackArray<void()> gModuleTypeRegistrations;

RuntimeStatic<EngineLifecycleCallbacks>& EngineLifecycleCallbacksStatic()
{
    static RuntimeStatic<EngineLifecycleCallbacks> record(kMemManager, 16, "", "", kRuntimeStaticCreateOnFirstUse);
    return record;
}
} // namespace

EngineLifecycleCallbacks& GetEngineLifecycleCallbacks()
{
    return *EngineLifecycleCallbacksStatic().Get();
}

void InvokeEngineLifecycleCallbacks(EngineLifecycleCallbacks::Callbacks& callbacks, EngineLifecycleCallbacks& record)
{
    callbacks.Invoke(record);
}

void InitializeEngineModules(EngineLifecycleCallbacks& record)
{
    if (record.modulesInitialized)
        return;
    RegisterStaticModules();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    InvokeEngineLifecycleCallbacks(record.postRegistrationCallbacks, record);
    record.modulesInitialized = true;
}

void AddStaticModuleRegistration(EngineModuleRegistrationFunction registration)
{
    gStaticModuleRegistrations.Register(registration);
}

void RegisterStaticModules()
{
    RegisterModule_GlobalCallbacks();
    gStaticModuleRegistrations.Invoke();
}

void AddModuleTypeRegistration(EngineModuleRegistrationFunction registration)
{
    gModuleTypeRegistrations.Register(registration);
}

void RegisterAllModuleTypes()
{
    gModuleTypeRegistrations.Invoke();
}
