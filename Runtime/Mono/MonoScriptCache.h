#pragma once
// The per-class method cache of script classes. Once per managed class the engine classifies the class
// (MonoBehaviour script, ScriptableObject script, or why it cannot be used) and looks its message methods
// up by name into a table with one slot per engine message, so that calling "Update" on a script is an
// index into that table. A cache is shared by every script asset and component of its class and is
// reference counted; the registry (keyed by the complemented class handle) holds one reference.
//
// Main thread only, except the reference count, which components may drop from the deletion path.
#include <atomic>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Mono/ScriptingApi.h"

class Object;

// The fixed message slots of the method table.
enum ScriptMethodSlot : int
{
    kScriptMethodUpdate = 0,
    kScriptMethodLateUpdate = 1,
    kScriptMethodFixedUpdate = 2,
    kScriptMethodAwake = 3,
    kScriptMethodInternalAwake = 4,
    kScriptMethodStart = 5,
    kScriptMethodMain = 6,
    kScriptMethodOnRenderObject = 7,
    kScriptMethodOnEnable = 8,
    kScriptMethodOnDisable = 9,
    kScriptMethodOnDisableInternal = 10,
    kScriptMethodCoroutineStart = 11,
    kScriptMethodCoroutineMain = 12,
    kScriptMethodOnRenderImage = 13,
    kScriptMethodOnDrawGizmos = 14,
    kScriptMethodOnGUI = 15,
    kScriptMethodOnValidate = 16,
    kScriptMethodOnSerializeNetworkView = 17,
    kScriptMethodOnNetworkInstantiate = 18,
    kScriptMethodOnDestroy = 19,
    kScriptMethodOnAudioFilterRead = 20,
    kScriptMethodOnDidApplyAnimationProperties = 21,
    kScriptMethodFirstModuleSlot = 22,
    // Slots 22-28 are registered by modules; message i of the message list lives at slot 29 + i.
    kScriptMethodFixedSlotCount = 29,
};

// What a script class is; the negative values say why it cannot be used.
enum ScriptCacheType : int
{
    kScriptCacheNoClass = -7,
    kScriptCacheGeneric = -6,
    kScriptCacheInterface = -5,
    kScriptCacheAbstract = -4,
    kScriptCacheClassNotFound = -3,
    kScriptCacheNeitherBase = -2,
    kScriptCacheNotClassified = -1,
    kScriptCacheMonoBehaviour = 0,
    kScriptCacheScriptableObject = 1,
};

inline bool IsValidScriptType(int type)
{
    return type == kScriptCacheMonoBehaviour || type == kScriptCacheScriptableObject;
}

// The text that explains an unusable script type ("Unknown" stands in for an empty class name); empty for
// the valid types.
core::string FormatScriptTypeError(int type, const char* fullClassName);

// Checks a method found for a fixed slot; returns the method to store or null. The owner is the instance id
// for log entries (0 for none).
typedef const ScriptingMethod* (*ScriptMethodChecker)(const ScriptingMethod* method,
                                                      ScriptingClass* scriptClass, int ownerInstanceID);

struct MonoScriptCache
{
    std::atomic<int> referenceCount{1};
    ScriptingClass* klass = nullptr;
    dynamic_array<const ScriptingMethod*> methods;
    int scriptType = kScriptCacheNotClassified;
    intptr_t key = 0;
    int executionOrder = 0;

    const ScriptingMethod* GetMethod(int slot) const
    {
        return slot >= 0 && static_cast<size_t>(slot) < methods.size() ? methods[slot] : nullptr;
    }
    // One reference more; enters the cache into the registry when its key has none.
    void Retain();
    // One reference less; the registry's own reference is dropped with the last user's.
    void Release();
};

inline intptr_t ScriptCacheKey(const ScriptingClass* klass)
{
    return ~reinterpret_cast<intptr_t>(klass);
}

// Slot 29 + i of message i of the engine's message list.
inline int ScriptMethodSlotForMessage(int messageIndex)
{
    return kScriptMethodFixedSlotCount + messageIndex;
}

// A new cache with one reference (not yet in the registry).
MonoScriptCache* BuildMonoScriptCache(ScriptingClass* klass, int ownerInstanceID, int executionOrder);
// The registry's cache of the class (a non-zero order overwrites its order), else a new one.
MonoScriptCache* AcquireMonoScriptCache(ScriptingClass* klass, int executionOrder);

// The registry of caches by key.
MonoScriptCache* FindScriptCache(intptr_t key);
// Enters the cache unless its key has one; returns the registered cache either way.
MonoScriptCache* InsertScriptCache(MonoScriptCache* cache);
// Removes the key's cache and drops the registry's reference once only that reference is left.
void ReleaseScriptCache(intptr_t key);
size_t GetScriptCacheCount();

// Stores a name and an optional checker in one of the module slots (22-28), before any cache is built.
void RegisterScriptMethodSlot(int slot, ScriptMethodChecker checker, const char* name);
const char* GetScriptMethodSlotName(int slot);

// True when the method has the expected number of parameters and each parameter's class is System.Object
// or a base of (or equal to) the expected class; otherwise logs why and answers false.
bool CheckScriptMethodSignature(const ScriptingMethod* method, ScriptingClass* scriptClass,
                                ScriptingClass* const* expected, int expectedCount, int ownerInstanceID);
