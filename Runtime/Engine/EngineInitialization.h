#pragma once
// The engine-level halves of player start-up and shut-down. The order of the steps is the contract:
// later subsystems rely on the earlier ones being in place.
//
// InitializeEngine (no graphics device needed):
//   1. the calling thread must be the main thread recorded by InitRuntimeSupport;
//   2. the batch-deletion thread starts;
//   3. the engine's types are registered and numbered (the class initialisers do not run yet);
//   4. the engine file system is created when missing (start-up created it already, with its mounts);
//   5. the message handler with Object's type, and the global manager table's types;
//   6. the engine modules register and the life-cycle record's initialisation callbacks run;
//   7. the class initialisers: after the modules, because they ask the module interfaces;
//   8. the screen manager and the scene manager;
//   9. the class post-initialisers, then the player loop's core phases and the input rows.
// InitializeEngineGraphics (once; a second call does nothing): the version line, the job system, the
// message tables, the built-in resources, then GlobalCallbacks graphicsInitialised.
// CleanupEngine: the device's clean-up preparation, DestroyAllObjects, message handler and class
// clean-ups, the life-cycle record's shut-down callbacks, the graphics release, then the batch-deletion
// thread stops, the screen and scene managers go, and the job system shuts down.
//
// Main thread only.
bool InitializeEngine();
void CleanupEngine();
bool InitializeEngineGraphics();
// Releases what InitializeEngineGraphics made (the built-in resources); always true.
bool ShutdownEngineGraphics();
inline bool ReleaseEngineGraphics()
{
    return ShutdownEngineGraphics();
}
bool IsEngineGraphicsInitialized();

// Destroys every object, in the order that keeps destruction of one object from touching a deleted
// one: root game objects (hide flag 4 last), then the other objects that are not global managers, then
// the global managers from slot 27 down to 1, then everything left (the player settings included).
void DestroyAllObjects();

// How the engine makes and ends the platform's screen manager: the platform layer installs its functions
// before start-up; without them the engine only records that the step ran.
struct ScreenManagerFactory
{
    void (*create)() = nullptr;
    void (*destroy)() = nullptr;
};
const ScreenManagerFactory* SetScreenManagerFactory(const ScreenManagerFactory* factory);
bool HasScreenManager();
