#include "Runtime/Resources/ResourceManager.h"
#include <algorithm>
#include <set>
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
typedef std::set<int, std::less<int>, stl_allocator<int, kMemTempAllocId>> VisitedSet;

bool DependencyLess(const ResourceManager_Dependency& a, const ResourceManager_Dependency& b)
{
    return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
}

// The entry of an object in the sorted dependency array, or null.
const ResourceManager_Dependency* FindDependencyEntry(const dynamic_array<ResourceManager_Dependency>& entries,
                                                      int instanceID)
{
    const ResourceManager_Dependency* found =
        std::lower_bound(entries.begin(), entries.end(), instanceID, [](const ResourceManager_Dependency& entry, int id) {
            return entry.m_Object.GetInstanceID() < id;
        });
    return found != entries.end() && found->m_Object.GetInstanceID() == instanceID ? found : nullptr;
}

// A depth-first walk in stored order from an id, with an explicit stack (the graph comes from outside
// data). enter(id, entry or null) decides whether the walk goes into an id's dependencies (and records
// what it needs); every dependency is handed to onDependency before it is entered.
template <class Enter, class OnDependency>
void WalkDependencies(const dynamic_array<ResourceManager_Dependency>& entries, int instanceID, Enter enter,
                      OnDependency onDependency)
{
    struct Frame
    {
        const ResourceManager_Dependency* entry;
        size_t next;
    };
    dynamic_array<Frame> stack(kMemTempAlloc);
    auto visit = [&](int id) {
        const ResourceManager_Dependency* entry = FindDependencyEntry(entries, id);
        if (enter(id, entry) && entry != nullptr)
            stack.push_back(Frame{entry, 0});
    };
    visit(instanceID);
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.next >= frame.entry->m_Dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        const int dependency = frame.entry->m_Dependencies[frame.next++].GetInstanceID();
        onDependency(dependency);
        visit(dependency);
    }
}

// The class of an id without loading it: the live object's, else the one its file records.
const RuntimeTypeRecord* ClassOfInstanceID(int instanceID)
{
    if (Object* object = FindLiveObject(instanceID))
        return object->GetType();
    return GetPersistentManager().GetPersistentClassOfInstanceID(instanceID);
}
} // namespace

template <class TransferFunction> void ResourceManager_Dependency::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Object, "m_Object");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Align();
}

template <class TransferFunction> void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        SortDependentAssets();
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

ResourceManager* GetResourceManager()
{
    return ObjectDynamicCast<ResourceManager>(GameManagerTable::GetManagerIfExists(kManagerSlotResourceManager));
}

ResourceManager::ResourceManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_DependentAssets(kMemResource)
{
}

ResourceManager::~ResourceManager() = default;

ResourceManager::range ResourceManager::GetPathRange(std::string_view path) const
{
    core::string key(path.data(), path.size(), kMemTempAlloc);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return m_Container.equal_range(key.view());
}

void ResourceManager::SortDependentAssets()
{
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), DependencyLess);
}

void ResourceManager::PreloadDependencies(int instanceID)
{
    // An id is marked visited only when it has an entry, so a shared leaf may be dereferenced twice (the
    // second time it is found in memory).
    const RuntimeTypeRecord* scriptType = TypeOf<MonoScript>();
    for (int pass = 0; pass < 2; ++pass)
    {
        VisitedSet visited;
        WalkDependencies(
            m_DependentAssets, instanceID,
            [&](int id, const ResourceManager_Dependency* entry) { return entry != nullptr && visited.insert(id).second; },
            [&](int dependency) {
                if (pass == 1 || ClassOfInstanceID(dependency) == scriptType)
                    Object::IDToPointer(dependency);
            });
    }
}

void ResourceManager::CollectDependencies(int instanceID, dynamic_array<int>& list) const
{
    // The ids of the list, for the membership test of every visit.
    VisitedSet listed(list.begin(), list.end());
    WalkDependencies(
        m_DependentAssets, instanceID,
        [&](int id, const ResourceManager_Dependency*) {
            if (!listed.insert(id).second)
                return false;
            list.push_back(id);
            return true;
        },
        [](int) {});
}

void ResourceManager::AddResource(std::string_view path, PPtr<Object> object)
{
    m_Container.insert(m_Container.upper_bound(path), Container::value_type(core::string(path, kMemResource), object));
}

void ResourceManager::AddDependencies(PPtr<Object> object, const dynamic_array<PPtr<Object>>& dependencies)
{
    ResourceManager_Dependency entry;
    entry.m_Object = object;
    entry.m_Dependencies.assign(dependencies.begin(), dependencies.end());
    // After the entries of equal or smaller ids: appending in id order costs nothing.
    const ResourceManager_Dependency* position =
        std::upper_bound(m_DependentAssets.begin(), m_DependentAssets.end(), entry, DependencyLess);
    m_DependentAssets.insert(position, entry);
}
