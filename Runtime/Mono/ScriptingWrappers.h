#pragma once
// Script wrappers of engine objects, GC handles and thread attachment.
//
// Every engine object that managed code sees has at most one wrapper: an instance of a class derived from
// VelmoEngine.Object whose first field (offset 16) holds the engine object's address. The engine object
// holds its wrapper through a strong handle (ManagedObjectHandle), bound under the id-map lock; when the
// engine object is destroyed the wrapper's first field becomes null, so the wrapper compares equal to
// null and internal calls on it raise System.NullReferenceException.
#include <cstdint>
#include "Platform/Korlex/Object.h"
#include "Runtime/BaseClasses/ObjectForward.h"
#include "Runtime/Mono/ScriptingExceptions.h"

class Object;
struct ManagedObjectHandle;
struct RuntimeTypeRecord;

// The wrapper's first field; null for a null wrapper.
Object* ScriptingObjectGetNativePtr(const Korlex::Object* wrapper);
void ScriptingObjectSetNativePtr(Korlex::Object* wrapper, Object* native);
// 0 when the wrapper is null or unbound.
int32_t ScriptingObjectGetInstanceID(const Korlex::Object* wrapper);

// The engine object behind a wrapper, for an internal-call body: a null, unbound or destroyed wrapper
// raises System.NullReferenceException into the managed caller.
template <class T> T& UnwrapScriptingObject(const Korlex::Object* wrapper)
{
    Object* native = ScriptingObjectGetNativePtr(wrapper);
    if (native == nullptr)
        RaiseNullReferenceForObject();
    return *static_cast<T*>(native);
}

// The class tables (class per engine type, engine type per class) are the scripting manager's.
#include "Runtime/Mono/ScriptingManager.h"

// The wrapper of an engine object, created on demand from the class of its type (or of its nearest
// ancestor that has one; the root Object is not tried). Null for null, for script components (they make their
// own instance), and when no class is registered.
Korlex::Object* GetOrCreateScriptingWrapper(Object* object);
// Null for id 0 and for ids of no object.
Korlex::Object* ScriptingWrapperForInstanceID(int32_t instanceID);
// Binds a fresh wrapper to an engine object that has none; the wrapper that is bound afterwards (an
// earlier one wins: the new one is left unbound).
Korlex::Object* ConnectScriptingWrapper(Korlex::Object* wrapper, Object* object);
Korlex::Object* ScriptingObjectNewAndConnect(Korlex::Class* klass, Object* object);
Korlex::Object* ScriptingObjectNewConnectAndInit(Korlex::Class* klass, Object* object,
                                                 Korlex::Exception** exception);

// For native records that are no engine objects and own a managed object (asynchronous operations,
// coroutines): the holder's live target; otherwise a stale handle is released, a new object of the class
// is made, held strongly, and its first field set to the record's address. Null when it cannot be made.
Korlex::Object* GetOrCreateHolderWrapper(ManagedObjectHandle& holder, Korlex::Class* klass, void* record);

// Installs the GC handles and the native-pointer field under the engine's ManagedObjectHandle
// (SetManagedObjectBridge); Uninstall restores the do-nothing defaults.
void InstallManagedObjectBridge();
void UninstallManagedObjectBridge();

// Attaches a non-main thread on first use; it stays attached (closing the scope does nothing). On the
// main thread nothing happens.
class ManagedThreadAttachScope
{
  public:
    ManagedThreadAttachScope();
    ~ManagedThreadAttachScope() = default;
    ManagedThreadAttachScope(const ManagedThreadAttachScope&) = delete;
    ManagedThreadAttachScope& operator=(const ManagedThreadAttachScope&) = delete;
};
