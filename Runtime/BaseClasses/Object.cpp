#include "Runtime/BaseClasses/Object.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryPool.h"
#include "Runtime/BaseClasses/EngineClassRegistration.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace ObjectInternals
{
// Run-time ids: the counter starts at -10 and is stepped by -2 before each use.
std::atomic<int64_t> gLowestInstanceID{-10};
int gDisallowedOperationsMask = 0;

// The listener nodes' pool: 32-byte elements in 4096-byte blocks, created on first use.
struct ObjectEventPool : public MemoryPool
{
    ObjectEventPool() : MemoryPool(kMemManager, false, "EventManager", 32, 4096, 16) {}
};
static_assert(sizeof(ObjectEventNode) <= 32, "listener nodes are pool elements of 32 bytes");

RuntimeStatic<ObjectEventPool> gObjectEventPool(kMemManager, 16, "Core", "EventManager",
                                                kRuntimeStaticCreateOnFirstUse);

void ReleaseEventNode(ObjectEventNode* node)
{
    if (node->referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        node->~ObjectEventNode();
        gObjectEventPool->Deallocate(node);
    }
}

// The object model's runtime initialisation: the type registry with Object's own record, and the
// id-to-object map at its initial size.
void InitializeObjectModel(void*)
{
    CreateTypeRegistry();
    CreateObjectIDMap();
    RegisterObjectRootType(GetTypeRegistry());
}

void CleanupObjectModel(void*)
{
    DestroyObjectIDMap();
    DestroyTypeRegistry();
}

RegisterRuntimeInitializeAndCleanup gObjectModelInitialization(InitializeObjectModel, CleanupObjectModel, 0);
} // namespace ObjectInternals

using namespace ObjectInternals;

Object::Object(MemLabelId label, ObjectCreationMode mode)
    : m_InstanceID(0), m_Flags((static_cast<uint32_t>(label.identifier) & kMemLabelMask) | 0xFFE00000u),
      m_EventList(nullptr)
{
}

Object::~Object()
{
}

void Object::SetHideFlags(int flags)
{
    m_Flags = (m_Flags & ~(kHideFlagsMask << kHideFlagsShift)) |
              ((static_cast<uint32_t>(flags) & kHideFlagsMask) << kHideFlagsShift);
}

void Object::SetIsPersistent(bool persistent)
{
    m_Flags = persistent ? (m_Flags | kPersistentBit) : (m_Flags & ~kPersistentBit);
}

void Object::CacheTypeIndex()
{
    // An unnumbered class (index 0x80000000) keeps the "no index" value instead of wrapping to 0.
    uint32_t index = GetType()->runtimeTypeIndex;
    if (index >= kNoCachedTypeIndex)
        index = kNoCachedTypeIndex;
    m_Flags = (m_Flags & ~(kTypeIndexMask << kTypeIndexShift)) | (index << kTypeIndexShift);
}

void Object::SetManagedWrapper(ScriptingObjectPtr managedObject)
{
    if (managedObject != nullptr)
    {
        m_ManagedHandle.AcquireStrong(managedObject);
        return;
    }
    if (!m_ManagedHandle.HasHandle())
        return;
    ScriptingObjectClearNativePointer(m_ManagedHandle.GetTarget());
    m_ManagedHandle.Release();
}

// Listeners

void Object::AddEvent(ObjectEventCallback callback, void* userData)
{
    void* memory = gObjectEventPool->Allocate();
    ObjectEventNode* node = new (memory) ObjectEventNode;
    node->userData = userData;
    node->next = m_EventList;
    node->callback = callback;
    node->referenceCount.store(1, std::memory_order_relaxed);
    m_EventList = node;
}

void Object::RemoveEvent(ObjectEventCallback callback, void* userData)
{
    ObjectEventNode* previous = nullptr;
    for (ObjectEventNode* node = m_EventList; node != nullptr; previous = node, node = node->next)
    {
        if (node->callback != callback || node->userData != userData)
            continue;
        if (previous != nullptr)
            previous->next = node->next;
        else
            m_EventList = node->next;
        ReleaseEventNode(node);
        return;
    }
}

bool Object::HasEvent(ObjectEventCallback callback, void* userData) const
{
    for (const ObjectEventNode* node = m_EventList; node != nullptr; node = node->next)
        if (node->callback == callback && node->userData == userData)
            return true;
    return false;
}

void Object::InvokeEvent(int eventKind)
{
    // The walk works on the nodes listed when it starts, each with a reference of its own: a callback
    // that removes a later listener relinks the list, but the walk still reaches that node (and skips
    // it, since only the walk's reference is left) and releases it.
    const size_t kInlineNodes = 16;
    ObjectEventNode* inlineNodes[kInlineNodes];
    dynamic_array<ObjectEventNode*> heapNodes(kMemTempAlloc);
    size_t count = 0;
    for (ObjectEventNode* node = m_EventList; node != nullptr; node = node->next)
        ++count;
    ObjectEventNode** nodes = inlineNodes;
    if (count > kInlineNodes)
    {
        heapNodes.resize_uninitialized(count);
        nodes = heapNodes.data();
    }
    size_t index = 0;
    for (ObjectEventNode* node = m_EventList; node != nullptr; node = node->next)
    {
        node->referenceCount.fetch_add(1, std::memory_order_relaxed);
        nodes[index++] = node;
    }
    for (size_t i = 0; i < count; ++i)
    {
        ObjectEventNode* node = nodes[i];
        if (node->referenceCount.load(std::memory_order_acquire) >= 2)
            node->callback(node->userData, this, eventKind);
        ReleaseEventNode(node);
    }
}

void Object::ReleaseAllEvents()
{
    ObjectEventNode* node = m_EventList;
    m_EventList = nullptr;
    while (node != nullptr)
    {
        ObjectEventNode* next = node->next;
        ReleaseEventNode(node);
        node = next;
    }
}

// Instance ids and the map

int Object::NewInstanceID()
{
    return static_cast<int>(gLowestInstanceID.fetch_add(-2, std::memory_order_relaxed) - 2);
}

Object* Object::AllocateNextInstanceID(Object* object)
{
    Mutex::AutoLock lock(GetObjectIDMapMutex());
    return AllocateNextInstanceIDUnlocked(object);
}

Object* Object::AllocateNextInstanceIDUnlocked(Object* object)
{
    object->m_InstanceID = NewInstanceID();
    object->CacheTypeIndex();
    GetObjectIDMap().Insert(object->m_InstanceID, object);
    return object;
}

void Object::RegisterInstanceID(Object* object)
{
    Mutex::AutoLock lock(GetObjectIDMapMutex());
    GetObjectIDMap().Insert(object->m_InstanceID, object);
}

void Object::RegisterInstanceIDUnlocked(Object* object)
{
    object->CacheTypeIndex();
    GetObjectIDMap().Insert(object->m_InstanceID, object);
}

Object* Object::IDToPointer(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = FindLiveObject(instanceID))
        return object;
    return LoadPersistentObject(instanceID);
}

Object* Object::LoadPersistentObject(int instanceID)
{
    if (instanceID <= 0)
        return nullptr;
    return GetPersistentManager().LoadObject(instanceID);
}

Object* Object::IDToPointerThreadSafe(int instanceID, int flags)
{
    if ((flags & 1) == 0)
        return IDToPointer(instanceID);
    if (instanceID == 0)
        return nullptr;
    {
        Mutex::AutoLock lock(GetObjectIDMapMutex());
        Object** found = GetObjectIDMap().Find(instanceID);
        if (found != nullptr)
            return *found;
    }
    return GetPersistentManager().FindObjectBeingLoaded(instanceID);
}

Object* Object::IDToPointerForLoad(int instanceID, bool onLoadingThread)
{
    if (!onLoadingThread)
        return IDToPointer(instanceID);
    if (instanceID == 0)
        return nullptr;
    return GetPersistentManager().LoadObjectOnLoadingThread(instanceID);
}

bool Object::IsObjectAvailable(int instanceID)
{
    if (instanceID == 0)
        return false;
    Object** found = GetObjectIDMap().Find(instanceID);
    if (found != nullptr && *found != nullptr)
        return true;
    return GetPersistentManager().IsObjectAvailable(instanceID);
}

void Object::DropLoadedIDs(int* instanceIDs, size_t count)
{
    ObjectIDMap& map = GetObjectIDMap();
    for (size_t i = 0; i < count; ++i)
        if (instanceIDs[i] != 0 && map.Contains(instanceIDs[i]))
            instanceIDs[i] = 0;
}

void Object::InstanceIDToSerializedIdentifier(int instanceID, SerializedObjectIdentifier& identifier)
{
    if (instanceID == 0)
    {
        identifier = SerializedObjectIdentifier();
        return;
    }
    GetPersistentManager().InstanceIDToSerializedIdentifier(instanceID, identifier);
}

void Object::SerializedIdentifierToInstanceID(const SerializedObjectIdentifier& identifier, int& instanceID)
{
    if (identifier.fileID == 0 && identifier.pathID == 0)
    {
        instanceID = 0;
        return;
    }
    GetPersistentManager().SerializedIdentifierToInstanceID(identifier, instanceID);
}

// Creation

Object* Object::CreateObjectOfType(const RuntimeTypeRecord* expectedType,
                                   const RuntimeTypeRecord* typeToCreate, int instanceID, MemLabelId label,
                                   ObjectCreationMode mode)
{
    if (typeToCreate == nullptr || typeToCreate->factory == nullptr)
        return nullptr;
    Object* object = typeToCreate->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    if (instanceID != 0)
    {
        object->m_InstanceID = instanceID;
        object->CacheTypeIndex();
        if (mode == kCreateObjectDefault)
        {
            Mutex::AutoLock lock(GetObjectIDMapMutex());
            GetObjectIDMap().Insert(instanceID, object);
        }
        else if (mode == kCreateObjectLockHeld)
        {
            GetObjectIDMap().Insert(instanceID, object);
        }
    }
    else if (mode == kCreateObjectLockHeld)
    {
        AllocateNextInstanceIDUnlocked(object);
    }
    else
    {
        AllocateNextInstanceID(object);
    }

    if (expectedType == nullptr || object->IsDerivedFrom(expectedType))
        return object;
    object->Reset();
    DeleteObject(object);
    return nullptr;
}

// Deletion

void Object::PrepareForDelete(Object* object)
{
    if (object->m_EventList != nullptr)
    {
        object->InvokeEvent(kObjectEventWillBeDestroyed);
        object->ReleaseAllEvents();
    }

    // Only the object's own entry is erased: an id that another object holds in the map (a duplicate
    // insertion, which the map refused) stays with that object.
    ObjectIDMap& map = GetObjectIDMap();
    Object** found = map.Find(object->m_InstanceID);
    if (found != nullptr && *found == object)
        map.Erase(object->m_InstanceID);

    object->CleanupBeforeDelete();
    object->m_InstanceID = 0;

    // A held wrapper is cut loose whenever there is one: a handle exists only while the scripting bridge is
    // installed, and a wrapper left pointing at a deleted object would lead managed code to freed memory
    // (the player runs the managed runtime without a scripting manager object).
    if (object->m_ManagedHandle.HasHandle())
        object->SetManagedWrapper(nullptr);
}

void Object::DeleteObject(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
        GetPersistentManager().ForgetPersistentObject(object->m_InstanceID,
                                                      kForgetPersistentObjectAndRecordRemoval);
    Mutex::AutoLock lock(GetObjectIDMapMutex());
    DeleteObjectNoLock(object);
}

void Object::DeleteObjectByID(int instanceID, bool forgetPersistent)
{
    if (forgetPersistent)
        GetPersistentManager().ForgetPersistentObject(instanceID, kForgetPersistentObject);
    Mutex::AutoLock lock(GetObjectIDMapMutex());
    Object** found = GetObjectIDMap().Find(instanceID);
    if (found != nullptr && *found != nullptr)
        DeleteObjectNoLock(*found);
}

void Object::DeleteObjectNoLock(Object* object)
{
    if (object == nullptr)
        return;
    PrepareForDelete(object);
    DestroyAndFree(object);
}

void Object::DestroyAndFree(Object* object)
{
    if (object == nullptr)
        return;
    DeleteWithLabel(object, object->GetMemoryLabel());
}

// Search

void Object::FindAllDerivedObjects(const RuntimeTypeRecord* type, dynamic_array<Object*>& result, bool sorted)
{
    const size_t first = result.size();
    GetObjectIDMap().ForEach(
        [&](int32_t, Object* object)
        {
            if (::IsDerivedFrom(object->GetCachedTypeIndex(), type))
                result.push_back(object);
        });
    if (sorted)
        std::sort(result.begin() + first, result.end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

void Object::FindAllDerivedObjectIDs(const RuntimeTypeRecord* type, dynamic_array<int>& result, bool sorted)
{
    const size_t first = result.size();
    GetObjectIDMap().ForEach(
        [&](int32_t id, Object* object)
        {
            if (::IsDerivedFrom(object->GetCachedTypeIndex(), type))
                result.push_back(id);
        });
    if (sorted)
        std::sort(result.begin() + first, result.end());
}

// The mask

int GetDisallowedOperationsMask()
{
    return gDisallowedOperationsMask;
}

int SetDisallowedOperationsMask(int mask)
{
    int previous = gDisallowedOperationsMask;
    gDisallowedOperationsMask = mask;
    return previous;
}
