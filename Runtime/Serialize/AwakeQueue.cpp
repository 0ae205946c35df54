#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

namespace
{
// The classes with a place of their own, most specific first where one derives from another.
struct AwakeGroupRow
{
    const char* className;
    int group;
};
const AwakeGroupRow kAwakeGroups[] = {
    {"GameManager", 0},   {"NamedObject", 1}, {"GameObject", 2},
    {"Transform", 3},     {"MonoBehaviour", 19},
};
} // namespace

int GetAwakeGroup(const RuntimeTypeRecord* type)
{
    if (type == nullptr || !HasTypeRegistry())
        return kAwakeQueueListCount;
    // The rows' records, looked up again whenever the class tree was numbered anew (per thread: loading
    // threads sort objects by awake group too).
    constexpr size_t kRowCount = sizeof(kAwakeGroups) / sizeof(kAwakeGroups[0]);
    thread_local uint32_t cachedTypeCount = 0;
    thread_local const RuntimeTypeRecord* rowTypes[kRowCount];
    const TypeRegistry& registry = GetTypeRegistry();
    if (cachedTypeCount != registry.GetTypeCount())
    {
        for (size_t i = 0; i < kRowCount; ++i)
            rowTypes[i] = registry.FindTypeByName(kAwakeGroups[i].className, false);
        cachedTypeCount = registry.GetTypeCount();
    }
    for (size_t i = 0; i < kRowCount; ++i)
        if (rowTypes[i] != nullptr && type->IsDerivedFrom(rowTypes[i]))
            return kAwakeGroups[i].group;
    return kAwakeQueueListCount;
}

int AwakeGroupToList(int group)
{
    if (group < 0)
        return 0;
    return group < kAwakeQueueListCount ? group : kAwakeQueueListCount - 1;
}

AwakeQueue::AwakeQueue(MemLabelId label)
{
    for (dynamic_array<Item>& list : m_Lists)
        list.set_memory_label(label);
}

void AwakeQueue::Reserve(size_t count)
{
    for (dynamic_array<Item>& list : m_Lists)
        list.reserve(count);
}

void AwakeQueue::Add(Object& object)
{
    m_Lists[AwakeGroupToList(GetAwakeGroup(object.GetType()))].push_back(Item{&object, object.GetInstanceID()});
}

bool AwakeQueue::IsEmpty() const
{
    return Size() == 0;
}

size_t AwakeQueue::Size() const
{
    size_t size = 0;
    for (const dynamic_array<Item>& list : m_Lists)
        size += list.size();
    return size;
}

void AwakeQueue::Clear()
{
    for (dynamic_array<Item>& list : m_Lists)
        list.clear();
}

bool AwakeQueue::IsLive(const Item& item) const
{
    return item.instanceID != 0 && FindLiveObject(item.instanceID) == item.object;
}

void AwakeQueue::AwakeAll(AwakeFromLoadMode mode, bool checkConsistency)
{
    if (checkConsistency)
    {
        const int saved = SetDisallowedOperationsMask(kDisallowSendMessage);
        for (dynamic_array<Item>& list : m_Lists)
            for (size_t i = 0; i < list.size(); ++i)
                if (IsLive(list[i]))
                    list[i].object->CheckConsistency();
        SetDisallowedOperationsMask(saved);
    }
    if (mode == kDidLoadFromDisk)
    {
        for (dynamic_array<Item>& list : m_Lists)
            for (const Item& item : list)
                if (IsLive(item))
                    if (GameObject* gameObject = ObjectDynamicCast<GameObject>(item.object))
                        gameObject->InvalidateActiveCache();
    }
    for (dynamic_array<Item>& list : m_Lists)
        for (size_t i = 0; i < list.size(); ++i)
            if (IsLive(list[i]))
                list[i].object->AwakeFromLoad(mode);
}
