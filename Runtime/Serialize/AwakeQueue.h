#pragma once
// Objects waiting for their AwakeFromLoad after a load or a copy, kept in kAwakeQueueListCount (20)
// lists in a fixed order of class priority: managers first, then assets, game objects, transforms,
// other components and script components last. Each object goes to the list of its class's awake group;
// every group at or past the last list (the default group of classes without a place, 20) goes to the
// last list, never past it.
#include <cstddef>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/Transfer/TransferFlags.h"

// The awake group of a class: the first of the table's classes that the class is (or derives from);
// kAwakeQueueListCount for a class the table does not place.
int GetAwakeGroup(const RuntimeTypeRecord* type);
// The list an awake group goes to (groups at or past the last list go to the last one).
int AwakeGroupToList(int group);

class AwakeQueue
{
  public:
    explicit AwakeQueue(MemLabelId label = kMemDynamicArray);

    // Room for count objects in each list.
    void Reserve(size_t count);
    void Add(Object& object);
    bool IsEmpty() const;
    size_t Size() const;
    void Clear();

    // With checkConsistency, CheckConsistency on every queued object first (messages to components are
    // forbidden meanwhile). With mode 3 (read from disk) the active-in-hierarchy cache of every queued
    // game object is marked unset. Then AwakeFromLoad(mode), list by list in the queue's order. Objects
    // deleted by an earlier call are skipped.
    void AwakeAll(AwakeFromLoadMode mode, bool checkConsistency);

    // The objects of one list, in the order added.
    size_t GetListSize(int list) const { return m_Lists[list].size(); }
    Object* GetListObject(int list, size_t index) const { return m_Lists[list][index].object; }
    // Calls function(object) for every queued object, list by list.
    template <class Function> void ForEach(Function function) const
    {
        for (const dynamic_array<Item>& list : m_Lists)
            for (const Item& item : list)
                function(*item.object);
    }

  private:
    struct Item
    {
        Object* object;
        int instanceID;
    };
    bool IsLive(const Item& item) const;

    dynamic_array<Item> m_Lists[kAwakeQueueListCount];
};
