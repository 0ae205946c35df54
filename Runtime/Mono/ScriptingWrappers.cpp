#include "Runtime/Mono/ScriptingWrappers.h"
#include <cstring>
#include <mutex>
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Korlex/GCHandle.h"
#include "Platform/Korlex/Heap.h"
#include "Runtime/BaseClasses/ManagedObjectHandle.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/RuntimeTypeRecord.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
Object** NativeField(const Korlex::Object* wrapper)
{
    return reinterpret_cast<Object**>(reinterpret_cast<char*>(const_cast<Korlex::Object*>(wrapper)) +
                                      Korlex::kObjectHeaderSize);
}

int64_t AcquireHandle(ScriptingObjectPtr managed, ManagedHandleKind kind)
{
    const Korlex::GCHandleKind handleKind =
        kind == kManagedHandleWeak ? Korlex::GCHandleKind::kWeak : Korlex::GCHandleKind::kStrong;
    return Korlex::NewGCHandle(static_cast<Korlex::Object*>(managed), handleKind);
}

void ReleaseHandle(int64_t handle)
{
    Korlex::FreeGCHandle(handle);
}

ScriptingObjectPtr GetHandleTarget(int64_t handle)
{
    return Korlex::GetGCHandleTarget(handle);
}

void SetNativePointer(ScriptingObjectPtr managed, Object* native)
{
    ScriptingObjectSetNativePtr(static_cast<Korlex::Object*>(managed), native);
}

const ManagedObjectBridge kKorlexBridge = {&AcquireHandle, &ReleaseHandle, &GetHandleTarget,
                                           &SetNativePointer};

struct ObjectIDMapLock
{
    ObjectIDMapLock() { LockObjectIDMap(); }
    ~ObjectIDMapLock() { UnlockObjectIDMap(); }
};
} // namespace

Object* ScriptingObjectGetNativePtr(const Korlex::Object* wrapper)
{
    return wrapper != nullptr ? *NativeField(wrapper) : nullptr;
}

void ScriptingObjectSetNativePtr(Korlex::Object* wrapper, Object* native)
{
    *NativeField(wrapper) = native;
}

int32_t ScriptingObjectGetInstanceID(const Korlex::Object* wrapper)
{
    Object* native = ScriptingObjectGetNativePtr(wrapper);
    return native != nullptr ? native->GetInstanceID() : 0;
}

Korlex::Object* GetOrCreateScriptingWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr existing = object->GetManagedHandle().GetTarget())
        return static_cast<Korlex::Object*>(existing);
    if (object->IsScriptObject())
        return nullptr;
    Korlex::Class* klass = GetScriptingClassForType(object->GetType());
    return klass != nullptr ? ScriptingObjectNewAndConnect(klass, object) : nullptr;
}

Korlex::Object* ScriptingWrapperForInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return GetOrCreateScriptingWrapper(Object::IDToPointer(instanceID));
}

Korlex::Object* ConnectScriptingWrapper(Korlex::Object* wrapper, Object* object)
{
    ObjectIDMapLock lock;
    if (ScriptingObjectPtr existing = object->GetManagedHandle().GetTarget())
        return static_cast<Korlex::Object*>(existing);
    ScriptingObjectSetNativePtr(wrapper, object);
    object->SetManagedWrapper(wrapper);
    return wrapper;
}

Korlex::Object* ScriptingObjectNewAndConnect(Korlex::Class* klass, Object* object)
{
    Korlex::Object* wrapper = ScriptingObjectNew(klass);
    return wrapper != nullptr ? ConnectScriptingWrapper(wrapper, object) : nullptr;
}

Korlex::Object* ScriptingObjectNewConnectAndInit(Korlex::Class* klass, Object* object,
                                                 Korlex::Exception** exception)
{
    *exception = nullptr;
    Korlex::Object* wrapper = ScriptingObjectNewAndConnect(klass, object);
    if (wrapper != nullptr)
        ScriptingObjectInit(wrapper, exception);
    return wrapper;
}

Korlex::Object* GetOrCreateHolderWrapper(ManagedObjectHandle& holder, Korlex::Class* klass, void* record)
{
    if (ScriptingObjectPtr live = holder.GetTarget())
        return static_cast<Korlex::Object*>(live);
    holder.Release();
    Korlex::Object* wrapper = ScriptingObjectNew(klass);
    if (wrapper == nullptr)
        return nullptr;
    holder.AcquireStrong(wrapper);
    *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + Korlex::kObjectHeaderSize) = record;
    return wrapper;
}

void InstallManagedObjectBridge()
{
    SetManagedObjectBridge(&kKorlexBridge);
}

void UninstallManagedObjectBridge()
{
    if (&GetManagedObjectBridge() == &kKorlexBridge)
        SetManagedObjectBridge(nullptr);
}

ManagedThreadAttachScope::ManagedThreadAttachScope()
{
    if (!Korlex::IsMainThread() && !Korlex::IsCurrentThreadAttached())
        Korlex::AttachCurrentThread();
}
