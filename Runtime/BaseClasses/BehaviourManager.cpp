#include "Runtime/BaseClasses/BehaviourManager.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Behaviour.h"

// The entries of one active or pending array, in order. A slot whose behaviour was taken out holds null
// in both arrays until the entries are squeezed together.
struct BehaviourSlotArray
{
    BehaviourSlotArray() : owners(kMemManager), nodes(kMemManager) {}

    size_t GetCount() const { return nodes.size() - emptySlots; }

    // What the walk reads: the behaviours, one pointer a slot.
    dynamic_array<Behaviour*> owners;
    // The node of each slot, to tell it its new index when the entries move.
    dynamic_array<BehaviourListNode*> nodes;
    size_t emptySlots = 0;
    // The walks under way over the array (a pass run from inside a call nests in the outer one).
    int walks = 0;
    // Counts the moves of the owners buffer, so that a walk keeps the buffer's address in a register
    // and reloads it only after a call that moved it. Only pending arrays grow entry by entry; an active
    // array grows in MoveAllToEnd alone, which counts the move.
    uint32_t bufferMoves = 0;
};

namespace BehaviourManagerInternals
{
BaseBehaviourManager* gBehaviourManager = nullptr;
BaseBehaviourManager* gFixedBehaviourManager = nullptr;
BaseBehaviourManager* gLateBehaviourManager = nullptr;
BaseBehaviourManager* gUpdateManager = nullptr;

// Below this many empty slots an array waits for the next pass to be squeezed.
constexpr size_t kMinEmptySlotsToSqueeze = 32;

// Appends the node (in no array) to the end of the array.
void AppendNode(BehaviourSlotArray& array, BehaviourListNode& node)
{
    node.list = &array;
    node.index = static_cast<uint32_t>(array.nodes.size());
    array.owners.push_back(node.owner);
    array.nodes.push_back(&node);
}

// Moves the entries after each empty slot down over it, keeping their order, and tells each moved node
// its new index. Only for an array that no walk is on: a walk holds indices into it.
void SqueezeEmptySlots(BehaviourSlotArray& array)
{
    if (array.emptySlots == 0)
        return;
    const size_t size = array.nodes.size();
    size_t kept = 0;
    for (size_t index = 0; index < size; ++index)
    {
        BehaviourListNode* node = array.nodes[index];
        if (node == nullptr)
            continue;
        if (kept != index)
        {
            array.nodes[kept] = node;
            array.owners[kept] = array.owners[index];
            node->index = static_cast<uint32_t>(kept);
        }
        ++kept;
    }
    array.nodes.resize_uninitialized(kept);
    array.owners.resize_uninitialized(kept);
    array.emptySlots = 0;
}

// Appends every entry of from, in order, to the end of to, leaving from empty.
void MoveAllToEnd(BehaviourSlotArray& to, BehaviourSlotArray& from)
{
    if (from.nodes.empty())
        return;
    // Room for all of them at once, growing by at least half so that a few additions every frame do
    // not move the buffer every frame.
    const size_t needed = to.nodes.size() + from.GetCount();
    if (needed > to.owners.capacity())
    {
        const size_t capacity = std::max(needed, to.owners.capacity() + to.owners.capacity() / 2);
        to.owners.reserve(capacity);
        to.nodes.reserve(capacity);
        ++to.bufferMoves;
    }
    for (BehaviourListNode* node : from.nodes)
        if (node != nullptr)
            AppendNode(to, *node);
    from.owners.clear();
    from.nodes.clear();
    from.emptySlots = 0;
}

// Clears the place of every node of the array and frees the array.
void FreeSlotArray(BehaviourSlotArray* array)
{
    for (BehaviourListNode* node : array->nodes)
        if (node != nullptr)
        {
            node->list = nullptr;
            node->index = 0;
        }
    VELMO_DELETE(array, kMemManager);
}

// Marks the array as walked (so it is not squeezed under the walk) for the scope's life.
class WalkScope
{
  public:
    explicit WalkScope(BehaviourSlotArray& array) : m_Array(array) { ++m_Array.walks; }
    ~WalkScope() { --m_Array.walks; }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

  private:
    BehaviourSlotArray& m_Array;
};

BehaviourSlotArray* NewSlotArray()
{
    return VELMO_NEW(BehaviourSlotArray, kMemManager)();
}

template <class T> void CreateManager(BaseBehaviourManager*& manager)
{
    if (manager == nullptr)
        manager = VELMO_NEW(T, kMemManager)();
}

void DestroyManager(BaseBehaviourManager*& manager)
{
    if (manager == nullptr)
        return;
    VELMO_DELETE(manager, kMemManager);
    manager = nullptr;
}
} // namespace BehaviourManagerInternals

using namespace BehaviourManagerInternals;

// Nodes

void BehaviourListNode::RemoveFromList()
{
    BehaviourSlotArray* array = list;
    if (array == nullptr)
        return;
    array->owners[index] = nullptr;
    array->nodes[index] = nullptr;
    ++array->emptySlots;
    list = nullptr;
    index = 0;
    // Adding and removing between passes (or while a manager's pass is not run at all) must not grow the
    // array without bound.
    if (array->walks == 0 && array->emptySlots >= kMinEmptySlotsToSqueeze && array->emptySlots > array->GetCount())
        SqueezeEmptySlots(*array);
}

// Base manager

BaseBehaviourManager::BaseBehaviourManager() : m_Lists(kMemManager)
{
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (OrderLists& lists : m_Lists)
    {
        FreeSlotArray(lists.active);
        FreeSlotArray(lists.pending);
    }
    m_Lists.clear_dealloc();
}

size_t BaseBehaviourManager::LowerBound(int executionOrder) const
{
    size_t low = 0;
    size_t high = m_Lists.size();
    while (low < high)
    {
        const size_t middle = low + (high - low) / 2;
        if (m_Lists[middle].executionOrder < executionOrder)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    const size_t index = LowerBound(executionOrder);
    if (index == m_Lists.size() || m_Lists[index].executionOrder != executionOrder)
    {
        const OrderLists lists = {executionOrder, NewSlotArray(), NewSlotArray()};
        m_Lists.insert(m_Lists.begin() + index, lists);
    }
    node.RemoveFromList();
    AppendNode(*m_Lists[index].pending, node);
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node)
{
    node.RemoveFromList();
}

void BaseBehaviourManager::IntegrateLists()
{
    for (OrderLists& lists : m_Lists)
    {
        if (lists.active->walks == 0)
            SqueezeEmptySlots(*lists.active);
        MoveAllToEnd(*lists.active, *lists.pending);
    }
}

bool BaseBehaviourManager::IsEmpty() const
{
    for (const OrderLists& lists : m_Lists)
        if (lists.active->GetCount() != 0 || lists.pending->GetCount() != 0)
            return false;
    return true;
}

namespace
{
// The first two lines of a behaviour: its table pointer and base fields, and the fields its own class
// adds right after them.
inline void PrefetchObject(const Behaviour* behaviour)
{
    __builtin_prefetch(behaviour);
    __builtin_prefetch(reinterpret_cast<const char*>(behaviour) + 64);
}
} // namespace

template <void (Behaviour::*PhaseCall)()> void BaseBehaviourManager::CommonUpdate()
{
    constexpr size_t kPrefetchDistance = 8;
    IntegrateLists();

    // Orders are visited by value, not by index: a call may add a behaviour under a new order, which
    // inserts an entry and shifts the ones after it. Behaviours added during the pass wait in the pending
    // arrays; one taken out leaves an empty slot, so the indices of this walk stay valid.
    for (size_t index = 0; index < m_Lists.size();)
    {
        const int executionOrder = m_Lists[index].executionOrder;
        BehaviourSlotArray& active = *m_Lists[index].active;
        const WalkScope walk(active);
        // A pass run from inside a call may append to this array (and move its buffer): the walk stops at
        // the end it began with and picks up a moved buffer after the call.
        const size_t end = active.owners.size();
        Behaviour* const* owners = active.owners.data();
        uint32_t bufferMoves = active.bufferMoves;
        for (size_t slot = 0; slot < end; ++slot)
        {
            // Behaviours live apart in memory: a behaviour's first lines are fetched a few calls ahead
            // (a slot ahead holds a live behaviour or null: removal empties it).
            if (slot + kPrefetchDistance < end)
                PrefetchObject(owners[slot + kPrefetchDistance]);
            // The slot is not read again after the call: the call may remove, re-add or delete its owner.
            if (Behaviour* behaviour = owners[slot])
                (behaviour->*PhaseCall)();
            if (__builtin_expect(active.bufferMoves != bufferMoves, 0))
            {
                owners = active.owners.data();
                bufferMoves = active.bufferMoves;
            }
        }
        index = LowerBound(executionOrder) + 1;
    }
}

template void BaseBehaviourManager::CommonUpdate<&Behaviour::Update>();
template void BaseBehaviourManager::CommonUpdate<&Behaviour::FixedUpdate>();
template void BaseBehaviourManager::CommonUpdate<&Behaviour::LateUpdate>();

void BehaviourManager::Update()
{
    CommonUpdate<&Behaviour::Update>();
}

void FixedBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::FixedUpdate>();
}

void LateBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::LateUpdate>();
}

void UpdateManager::Update()
{
    CommonUpdate<&Behaviour::Update>();
}

// Global instances

BaseBehaviourManager& GetBehaviourManager()
{
    return *gBehaviourManager;
}

BaseBehaviourManager& GetFixedBehaviourManager()
{
    return *gFixedBehaviourManager;
}

BaseBehaviourManager& GetLateBehaviourManager()
{
    return *gLateBehaviourManager;
}

void RunBehaviourUpdatePass()
{
    if (gBehaviourManager != nullptr)
        gBehaviourManager->Update();
}

void RunBehaviourFixedUpdatePass()
{
    if (gFixedBehaviourManager != nullptr)
        gFixedBehaviourManager->Update();
}

void RunBehaviourLateUpdatePass()
{
    if (gLateBehaviourManager != nullptr)
        gLateBehaviourManager->Update();
}

void CreateBehaviourManagers()
{
    CreateManager<BehaviourManager>(gBehaviourManager);
    CreateManager<FixedBehaviourManager>(gFixedBehaviourManager);
    CreateManager<LateBehaviourManager>(gLateBehaviourManager);
    CreateManager<UpdateManager>(gUpdateManager);
}

void DestroyBehaviourManagers()
{
    DestroyManager(gBehaviourManager);
    DestroyManager(gFixedBehaviourManager);
    DestroyManager(gLateBehaviourManager);
    DestroyManager(gUpdateManager);
}
