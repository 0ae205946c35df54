#include "Runtime/BaseClasses/BehaviourManager.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourSlots.h"

BehaviourSlotArray::BehaviourSlotArray() : slots(kMemManager), records(kMemManager), nodes(kMemManager)
{
}

namespace BehaviourManagerInternals
{
BaseBehaviourManager* gBehaviourManager = nullptr;
BaseBehaviourManager* gFixedBehaviourManager = nullptr;
BaseBehaviourManager* gLateBehaviourManager = nullptr;
BaseBehaviourManager* gUpdateManager = nullptr;
BehaviourSlotWalker gSlotWalker = nullptr;

// Below this many empty slots an array waits for the next pass to be squeezed.
constexpr size_t kMinEmptySlotsToSqueeze = 32;

// Appends the node (in no array) with its slot and record to the end of the array.
void AppendSlot(BehaviourSlotArray& array, BehaviourListNode& node, const BehaviourSlot& slot,
                const BehaviourSlotRecord& record)
{
    node.list = &array;
    node.index = static_cast<uint32_t>(array.nodes.size());
    array.slots.push_back(slot);
    array.records.push_back(record);
    array.nodes.push_back(&node);
}

// Appends the node (in no array) to the end of the array, without a direct call.
void AppendNode(BehaviourSlotArray& array, BehaviourListNode& node)
{
    AppendSlot(array, node, BehaviourSlot{node.owner, nullptr}, BehaviourSlotRecord{0, 0});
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
            array.slots[kept] = array.slots[index];
            array.records[kept] = array.records[index];
            node->index = static_cast<uint32_t>(kept);
        }
        ++kept;
    }
    array.nodes.resize_uninitialized(kept);
    array.slots.resize_uninitialized(kept);
    array.records.resize_uninitialized(kept);
    array.emptySlots = 0;
}

// Appends every entry of from, in order and with its direct call, to the end of to, leaving from empty.
void MoveAllToEnd(BehaviourSlotArray& to, BehaviourSlotArray& from)
{
    if (from.nodes.empty())
        return;
    // Room for all of them at once, growing by at least half so that a few additions every frame do
    // not move the buffer every frame.
    const size_t needed = to.nodes.size() + from.GetCount();
    if (needed > to.slots.capacity())
    {
        const size_t capacity = std::max(needed, to.slots.capacity() + to.slots.capacity() / 2);
        to.slots.reserve(capacity);
        to.records.reserve(capacity);
        to.nodes.reserve(capacity);
        ++to.bufferMoves;
    }
    for (size_t index = 0; index < from.nodes.size(); ++index)
        if (BehaviourListNode* node = from.nodes[index])
            AppendSlot(to, *node, from.slots[index], from.records[index]);
    from.slots.clear();
    from.records.clear();
    from.nodes.clear();
    from.emptySlots = 0;
}

// Clears the place of every node of the array (keeping its direct-call count) and frees the array.
void FreeSlotArray(BehaviourSlotArray* array)
{
    for (size_t index = 0; index < array->nodes.size(); ++index)
        if (BehaviourListNode* node = array->nodes[index])
        {
            node->pastDirectCalls += array->records[index].directCalls;
            node->list = nullptr;
            node->index = 0;
        }
    VELMO_DELETE(array, kMemManager);
}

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
    pastDirectCalls += array->records[index].directCalls;
    array->slots[index] = BehaviourSlot{nullptr, nullptr};
    array->records[index] = BehaviourSlotRecord{0, 0};
    array->nodes[index] = nullptr;
    ++array->emptySlots;
    list = nullptr;
    index = 0;
    // Adding and removing between passes (or while a manager's pass is not run at all) must not grow the
    // array without bound.
    if (array->walks == 0 && array->emptySlots >= kMinEmptySlotsToSqueeze &&
        array->emptySlots > array->GetCount())
        SqueezeEmptySlots(*array);
}

void BehaviourListNode::SetDirectCall(void* target, const void* method, int ownerInstanceID)
{
    if (list == nullptr)
        return;
    const bool direct = target != nullptr && method != nullptr;
    list->slots[index] = direct ? BehaviourSlot{target, method} : BehaviourSlot{owner, nullptr};
    list->records[index].ownerInstanceID = direct ? ownerInstanceID : 0;
}

bool BehaviourListNode::HasDirectCall() const
{
    return list != nullptr && list->slots[index].HasDirectCall();
}

uint32_t BehaviourListNode::GetDirectCallCount() const
{
    return pastDirectCalls + (list != nullptr ? list->records[index].directCalls : 0);
}

void SetBehaviourSlotWalker(BehaviourSlotWalker walker)
{
    gSlotWalker = walker;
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

template <BehaviourPhase Phase> void BaseBehaviourManager::CommonUpdate()
{
    IntegrateLists();

    // Orders are visited by value, not by index: a call may add a behaviour under a new order, which
    // inserts an entry and shifts the ones after it. Behaviours added during the pass wait in the pending
    // arrays; one taken out leaves an empty slot, so the indices of this walk stay valid.
    for (size_t index = 0; index < m_Lists.size();)
    {
        const int executionOrder = m_Lists[index].executionOrder;
        BehaviourSlotArray& active = *m_Lists[index].active;
        // Read once per array: a call may install another walker, which the next array uses.
        if (const BehaviourSlotWalker walker = gSlotWalker)
            walker(active, Phase);
        else
            WalkBehaviourSlots(
                active,
                [&active](const BehaviourSlot& slot, const BehaviourSlotRecord&, size_t slotIndex)
                {
                    // A slot with a direct call holds its receiver: the behaviour is the node's owner.
                    Behaviour* behaviour =
                        slot.HasDirectCall() ? active.nodes[slotIndex]->owner : slot.GetBehaviour();
                    CallBehaviourPhase<Phase>(*behaviour);
                });
        index = LowerBound(executionOrder) + 1;
    }
}

template void BaseBehaviourManager::CommonUpdate<BehaviourPhase::kUpdate>();
template void BaseBehaviourManager::CommonUpdate<BehaviourPhase::kFixedUpdate>();
template void BaseBehaviourManager::CommonUpdate<BehaviourPhase::kLateUpdate>();

void BehaviourManager::Update()
{
    CommonUpdate<BehaviourPhase::kUpdate>();
}

void FixedBehaviourManager::Update()
{
    CommonUpdate<BehaviourPhase::kFixedUpdate>();
}

void LateBehaviourManager::Update()
{
    CommonUpdate<BehaviourPhase::kLateUpdate>();
}

void UpdateManager::Update()
{
    CommonUpdate<BehaviourPhase::kUpdate>();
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
