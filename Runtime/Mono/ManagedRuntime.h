#pragma once
// The start of the managed runtime for the player: the internal calls are registered first, then the
// runtime starts (one domain, the process's), the managed classes of the engine's assemblies are registered,
// the engine types learn their managed classes and the engine's object handles are wired to the
// runtime's GC handles, the object model's scripting interfaces are filled and the log gets its source of
// managed stack traces.
//
// The runtime lives for the rest of the process: a second start (a second player run in one process)
// gives the first one's result without starting anything again.

// False (with a log entry) when the runtime or its class registry could not start; the player then
// reports "Korlex intialization failed" and ends with status 1. `managedPath` is the folder of the
// player's managed assemblies (none are read: the classes are compiled in).
bool InitializeManagedRuntime(const char* managedPath);
bool IsManagedRuntimeReady();
