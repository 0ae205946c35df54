#pragma once
// The handle by which an engine object holds its managed (script) wrapper object: a runtime handle
// (-1 for none), its kind, and for strong handles the managed object itself.
//
// The handles themselves belong to the scripting bridge, which installs its functions with
// SetManagedObjectBridge when the managed runtime starts. Until then the operations do nothing: no
// handle is ever taken, and an object never has a managed wrapper.
#include <cstdint>

class Object;

// A managed object, opaque to the engine side.
typedef void* ScriptingObjectPtr;

enum ManagedHandleKind : int32_t
{
    kManagedHandleNone = 0,
    kManagedHandleWeak = 1,
    kManagedHandleStrong = 2,
};

// What the scripting bridge provides. Any function may be null (the operation then does nothing).
struct ManagedObjectBridge
{
    // A new handle of the kind on the managed object; -1 when none could be taken.
    int64_t (*acquireHandle)(ScriptingObjectPtr managedObject, ManagedHandleKind kind);
    void (*releaseHandle)(int64_t handle);
    // The managed object a handle leads to (null when it is gone).
    ScriptingObjectPtr (*getHandleTarget)(int64_t handle);
    // Sets the native object that a managed engine object points at (null cuts the link).
    void (*setNativePointer)(ScriptingObjectPtr managedObject, Object* nativeObject);
};

// Installs the bridge's functions; null restores the do-nothing defaults.
void SetManagedObjectBridge(const ManagedObjectBridge* bridge);
const ManagedObjectBridge& GetManagedObjectBridge();

// Cuts a managed engine object loose from its native object (the bridge's native-pointer setter).
void ScriptingObjectClearNativePointer(ScriptingObjectPtr managedObject);

struct ManagedObjectHandle
{
    int64_t handle = -1;
    int32_t kind = kManagedHandleNone;
    // Set for strong handles only.
    ScriptingObjectPtr cachedObject = nullptr;

    bool HasHandle() const { return handle != -1; }

    // Takes a handle of the kind on the object (a held handle is released first); null gives none.
    void Acquire(ScriptingObjectPtr managedObject, ManagedHandleKind handleKind);
    void AcquireStrong(ScriptingObjectPtr managedObject) { Acquire(managedObject, kManagedHandleStrong); }
    // Frees the handle and resets to -1, kind none and no object.
    void Release();
    // The managed object: the cached one of a strong handle, else the bridge's answer for the handle.
    ScriptingObjectPtr GetTarget() const;
};

ScriptingObjectPtr GetManagedObjectHandleTarget(const ManagedObjectHandle& handle);
