#include "Runtime/Loading/UnloadUnusedAssets.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Clock.h"

namespace
{
Mutex gUnloadLock;

const RuntimeTypeRecord* FindType(const char* name)
{
    return GetTypeRegistry().FindTypeByName(name);
}

double MillisecondsSince(uint64_t start)
{
    return TicksToMilliseconds(GetClock().GetTicks() - start);
}
} // namespace

void LockUnloadUnusedAssets()
{
    gUnloadLock.Lock();
}

void UnlockUnloadUnusedAssets()
{
    gUnloadLock.Unlock();
}

GenericSlowGarbageCollector::GenericSlowGarbageCollector(bool followManagedReferences)
    : m_FollowManagedReferences(followManagedReferences), m_LoadedBefore(0), m_Entries(kMemTempAlloc),
      m_Mapping(kMemTempAlloc), m_Roots(kMemDynamicArray), m_Stack(kMemDynamicArray),
      m_Walk(kReferenceWalkFlags, *this, false)
{
}

GenericSlowGarbageCollector::~GenericSlowGarbageCollector() = default;

void GenericSlowGarbageCollector::FindLiveObjects()
{
    m_LoadedBefore = GetObjectIDMap().GetCount();
    m_Entries.reserve(m_LoadedBefore);
    GetObjectIDMap().ForEach([&](int32_t, Object* object) {
        uint32_t bits = object->GetCachedTypeIndex() & kTypeIndexMask;
        if (object->IsPersistent())
            bits |= kPersistentBit;
        if ((object->GetHideFlags() & kHideFlagDontUnloadUnusedAsset) != 0)
            bits |= kNeverUnloadBit;
        m_Entries.push_back(Entry{object, bits});
    });
}

void GenericSlowGarbageCollector::FilterCandidates()
{
    const RuntimeTypeRecord* assetBundle = FindType("AssetBundle");
    const RuntimeTypeRecord* gameObject = TypeOf<GameObject>();
    const RuntimeTypeRecord* transform = TypeOf<Transform>();
    const RuntimeTypeRecord* monoBehaviour = FindType("MonoBehaviour");
    const RuntimeTypeRecord* component = TypeOf<Component>();
    for (uint32_t i = 0; i < m_Entries.size();)
    {
        Object& object = *m_Entries[i].object;
        const bool persistent = (m_Entries[i].bits & kPersistentBit) != 0;
        bool remove = false;
        bool root = false;
        if (object.IsDerivedFrom(assetBundle))
            remove = true;
        else if (!persistent && (object.IsDerivedFrom(gameObject) || object.IsDerivedFrom(transform)))
            remove = true;
        else if (!persistent && object.IsDerivedFrom(monoBehaviour))
            root = static_cast<Component&>(object).GetGameObjectPtr() != nullptr;
        else if (!persistent && object.IsDerivedFrom(component))
            root = true;
        if (remove)
        {
            m_Entries[i] = m_Entries.back();
            m_Entries.pop_back();
            continue;
        }
        if (root || (m_Entries[i].bits & kNeverUnloadBit) != 0)
            MarkRoot(i);
        ++i;
    }
}

void GenericSlowGarbageCollector::MarkRoot(uint32_t index)
{
    m_Entries[index].bits |= kMarkedBit;
    if (!m_Entries[index].object->ExcludedFromReferenceScan())
        m_Roots.push_back(index);
}

void GenericSlowGarbageCollector::MarkEntry(uint32_t index)
{
    m_Entries[index].bits |= kMarkedBit;
    if (!m_Entries[index].object->ExcludedFromReferenceScan())
        m_Stack.push_back(index);
}

void GenericSlowGarbageCollector::MarkInstanceID(int instanceID)
{
    if (instanceID == 0)
        return;
    const uint32_t* index = m_Mapping.Find(instanceID);
    if (index != nullptr && (m_Entries[*index].bits & kMarkedBit) == 0)
        MarkEntry(*index);
}

int GenericSlowGarbageCollector::Remap(int instanceID, uint32_t)
{
    MarkInstanceID(instanceID);
    return instanceID;
}

void GenericSlowGarbageCollector::ProcessEntry(uint32_t index)
{
    Object& object = *m_Entries[index].object;
    const bool persistent = (m_Entries[index].bits & kPersistentBit) != 0;
    if (GameObject* gameObject = ObjectDynamicCast<GameObject>(&object))
    {
        if (persistent)
            for (int i = 0; i < gameObject->GetComponentCount(); ++i)
                MarkInstanceID(gameObject->GetComponentAtIndex(i)->GetInstanceID());
        return;
    }
    if (Transform* transform = ObjectDynamicCast<Transform>(&object))
    {
        if (persistent && transform->GetGameObjectPtr() != nullptr)
            MarkInstanceID(transform->GetGameObject().GetInstanceID());
        for (Transform* child : transform->GetChildren())
            MarkInstanceID(child->GetInstanceID());
        if (transform->GetParent() != nullptr)
            MarkInstanceID(transform->GetParent()->GetInstanceID());
        return;
    }
    object.TransferRemapPPtr(m_Walk);
}

void GenericSlowGarbageCollector::CreateObjectMapping()
{
    // Candidates that are not marked yet can be marked by id from here on.
    m_Mapping.Reserve(static_cast<uint32_t>(m_Entries.size()) * 3u + 1u);
    for (uint32_t i = 0; i < m_Entries.size(); ++i)
        if ((m_Entries[i].bits & kMarkedBit) == 0)
            m_Mapping.Insert(m_Entries[i].object->GetInstanceID(), i);
}

void GenericSlowGarbageCollector::MarkObjects()
{
    m_Stack.reserve(m_Entries.size());
    for (int slot = 0; slot < kGlobalManagerSlotCount; ++slot)
        if (GameManager* manager = GameManagerTable::GetManager(slot))
            MarkInstanceID(manager->GetInstanceID());
    dynamic_array<int> bundleObjects(kMemTempAlloc);
    GetAssetBundleManager().CollectLoadedObjectIDs(bundleObjects);
    for (int instanceID : bundleObjects)
        MarkInstanceID(instanceID);
    GlobalCallbacks::Get().unusedAssetRoots.Invoke(this);

    while (!m_Roots.empty() || !m_Stack.empty())
    {
        if (m_Stack.empty())
        {
            const uint32_t root = m_Roots.back();
            m_Roots.pop_back();
            ProcessEntry(root);
            continue;
        }
        const uint32_t next = m_Stack.back();
        m_Stack.pop_back();
        ProcessEntry(next);
    }
}

void GenericSlowGarbageCollector::DeleteUnmarked()
{
    dynamic_array<int> unmarked(kMemTempAlloc);
    for (const Entry& entry : m_Entries)
        if ((entry.bits & kMarkedBit) == 0)
            unmarked.push_back(entry.object->GetInstanceID());
    m_Entries.clear_dealloc();
    BatchDeleteObjectsByID(unmarked.data(), unmarked.size());
}

void GenericSlowGarbageCollector::Run()
{
    const uint64_t start = GetClock().GetTicks();
    FindLiveObjects();
    FilterCandidates();
    const double findMs = MillisecondsSince(start);
    const uint64_t mappingStart = GetClock().GetTicks();
    CreateObjectMapping();
    const double mappingMs = MillisecondsSince(mappingStart);
    const uint64_t markStart = GetClock().GetTicks();
    MarkObjects();
    const double markMs = MillisecondsSince(markStart);
    if (GetObjectIDMap().GetCount() != m_LoadedBefore)
        ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
                    "crashes.");
    const uint64_t deleteStart = GetClock().GetTicks();
    DeleteUnmarked();
    const double deleteMs = MillisecondsSince(deleteStart);
    const uint32_t loadedNow = GetObjectIDMap().GetCount();
    PrintConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                 static_cast<int>(m_LoadedBefore) - static_cast<int>(loadedNow), static_cast<int>(loadedNow));
    PrintConsole("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: "
                 "%f ms)\n\n",
                 MillisecondsSince(start), findMs, mappingMs, markMs, deleteMs);
}

void UnloadUnusedAssets(bool followManagedReferences)
{
    Mutex::AutoLock lock(gUnloadLock);
    GenericSlowGarbageCollector collector(followManagedReferences);
    collector.Run();
}
