#include "Runtime/Mono/ScriptingWrappers.h"
#include <cstring>
#include <mutex>
#include <unordered_map>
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

// Written at start-up on the main thread, read afterwards.
std::unordered_map<const RuntimeTypeRecord*, Korlex::Class*>& ClassesByType()
{
    static std::unordered_map<const RuntimeTypeRecord*, Korlex::Class*> classes;
    return classes;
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

void SetScriptingClassForType(const RuntimeTypeRecord* type, Korlex::Class* klass)
{
    if (klass != nullptr)
        ClassesByType()[type] = klass;
    else
        ClassesByType().erase(type);
}

Korlex::Class* FindModuleClass(const char* typeName, const char* moduleName)
{
    static const char* const kNamespaces[] = {"VelmoEngine",           "VelmoEngine.Audio",
                                              "VelmoEngine.Playables", "VelmoEngine.Playables.Audio",
                                              "VelmoEngine.V2D",       "VelmoEngine.AI",
                                              "VelmoEngine.Profiling", "VelmoEngine.XR",
                                              "VelmoEngine.Rendering", "VelmoEngine.Tilemaps",
                                              "VelmoEngine.Video"};
    if (typeName == nullptr)
        return nullptr;
    const core::string assembly = FormatString(
        "VelmoEngine.%sModule.dll", moduleName != nullptr && moduleName[0] != '\0' ? moduleName : "Core");
    for (const char* nameSpace : kNamespaces)
        if (Korlex::Class* klass = ScriptingClassLookup(assembly.c_str(), nameSpace, typeName))
            return klass;
    return nullptr;
}

void RebuildScriptingClassTables()
{
    ClassesByType().clear();
    const TypeRegistry& registry = GetTypeRegistry();
    const RuntimeTypeRecord* root = TypeOf<Object>();
    Korlex::Class* objectClass = VelmoEngine::Object::StaticClass();
    for (uint32_t i = 0; i < registry.GetTypeCount(); ++i)
    {
        const RuntimeTypeRecord* type = registry.GetTypeByIndex(i);
        if (type == nullptr || type == root || !type->IsDerivedFrom(root))
            continue;
        Korlex::Class* klass = FindModuleClass(type->className, type->module);
        if (klass != nullptr && ScriptingClassIsSubclassOf(klass, objectClass))
            ClassesByType()[type] = klass;
    }
}

Korlex::Class* GetScriptingClassForType(const RuntimeTypeRecord* type)
{
    auto found = ClassesByType().find(type);
    return found != ClassesByType().end() ? found->second : nullptr;
}

const RuntimeTypeRecord* GetEngineTypeForScriptingClass(const Korlex::Class* klass)
{
    if (klass == nullptr)
        return nullptr;
    for (const auto& [type, managed] : ClassesByType())
        if (managed == klass)
            return type;
    if (klass->nameSpace == nullptr || std::strcmp(klass->nameSpace, "VelmoEngine") != 0)
        return nullptr;
    return GetTypeRegistry().FindTypeByName(klass->name);
}

Korlex::Object* GetOrCreateScriptingWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr existing = object->GetManagedHandle().GetTarget())
        return static_cast<Korlex::Object*>(existing);
    if (object->IsScriptObject())
        return nullptr;
    for (const RuntimeTypeRecord* type = object->GetType(); type != nullptr && type->base != nullptr;
         type = type->base)
    {
        if (Korlex::Class* klass = GetScriptingClassForType(type))
            return ScriptingObjectNewAndConnect(klass, object);
    }
    return nullptr;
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
