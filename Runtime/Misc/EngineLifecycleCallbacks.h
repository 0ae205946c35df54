#pragma once
// The engine's life-cycle record: four callback arrays into which every engine module adds its
// functions when it registers, and the flag that keeps module registration to one pass.
//
// Engine initialisation: GetEngineLifecycleCallbacks, InitializeEngineModules, then
// InvokeEngineLifecycleCallbacks(record.initCallbacks, record). Engine shutdown: InitializeEngineModules
// again (it returns at once) and InvokeEngineLifecycleCallbacks(record.shutdownCallbacks, record).
//
// The lists of module registrations are hooks: the engine's module list (and, for the types, the object
// model) fills them before start-up; registration and invocation happen on the main thread.
#include "Runtime/Misc/CallbackArray.h"

struct EngineLifecycleCallbacks
{
    typedef CallbackArray<void(EngineLifecycleCallbacks& record)> Callbacks;

    Callbacks initCallbacks;             // run once by engine initialisation, after module registration
    Callbacks secondaryCallbacks;        // filled by every module; nothing runs it
    Callbacks shutdownCallbacks;         // run by engine shutdown
    Callbacks postRegistrationCallbacks; // run once, right after all modules have registered
    bool modulesInitialized;
};

// The process-wide record (label Manager, alignment 16), created on first use with empty arrays; freed
// by the runtime cleanup pass.
EngineLifecycleCallbacks& GetEngineLifecycleCallbacks();

// For each entry in registration order: function(userData, record) or function(record).
void InvokeEngineLifecycleCallbacks(EngineLifecycleCallbacks::Callbacks& callbacks, EngineLifecycleCallbacks& record);

// Once per record: registers the static modules, runs the pending runtime initialisations, invokes the
// post-registration callbacks and sets modulesInitialized. Later calls do nothing.
void InitializeEngineModules(EngineLifecycleCallbacks& record);

// The static module registrations, called in the order they were added: each adds its life-cycle
// callbacks to GetEngineLifecycleCallbacks() and publishes its interface object where it has one.
typedef void (*EngineModuleRegistrationFunction)();
void AddStaticModuleRegistration(EngineModuleRegistrationFunction registration);
// Runs the core's own module registration, then every added one.
void RegisterStaticModules();

// Every module's type registration (each registers its runtime types with the type registry), in the
// order added; the object model calls RegisterAllModuleTypes when it registers the classes.
void AddModuleTypeRegistration(EngineModuleRegistrationFunction registration);
void RegisterAllModuleTypes();

// The module registration of the engine-wide callback unit: three callbacks with no work of their own,
// into secondaryCallbacks, initCallbacks and shutdownCallbacks, in that order.
void RegisterModule_GlobalCallbacks();
