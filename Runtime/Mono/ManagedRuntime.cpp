#include "Runtime/Mono/ManagedRuntime.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Platform/Korlex/Heap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogStackTrace.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingSeams.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
enum class StartState
{
    kNotStarted,
    kReady,
    kFailed,
};
StartState gState = StartState::kNotStarted;

bool StartRuntime()
{
    RegisterAllInternalCalls();
    if (!Korlex::InitializeRuntime())
    {
        ErrorString("The managed runtime could not start its collector or its corlib classes");
        return false;
    }
    if (!RegisterAllManagedClasses())
    {
        ErrorString("The managed classes of the engine could not be registered");
        return false;
    }
    RebuildScriptingClassTables();
    // The player starts the runtime before the engine numbers its types: the tables are built again once
    // the engine has started (indices of the engine types are final then).
    GlobalCallbacks::Get().engineStartNoGraphics.Register(&RebuildScriptingClassTables);
    InstallManagedObjectBridge();
    InstallUnhandledExceptionLogging();
    InstallScriptingSeams();
    SetStackTraceProvider(&ScriptingLogStackTraceProvider);
    return true;
}
} // namespace

bool InitializeManagedRuntime(const char* managedPath)
{
    (void)managedPath;
    if (gState == StartState::kNotStarted)
        gState = StartRuntime() ? StartState::kReady : StartState::kFailed;
    return gState == StartState::kReady;
}

bool IsManagedRuntimeReady()
{
    return gState == StartState::kReady;
}
