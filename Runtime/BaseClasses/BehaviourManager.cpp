#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Behaviour.h"

namespace BehaviourManagerInternals
{
BaseBehaviourManager* gBehaviourManager = nullptr;
BaseBehaviourManager* gFixedBehaviourManager = nullptr;
BaseBehaviourManager* gLateBehaviourManager = nullptr;
BaseBehaviourManager* gUpdateManager = nullptr;

// The passes under way, innermost first (a behaviour's call may run another manager's pass): each holds
// the node it visits next. A node that leaves its list moves every cursor on it to its successor (and
// marks the cursor moved), so a pass never visits a node that was removed before its turn.
struct PassCursor
{
    BehaviourListNode* next;
    bool moved;
    PassCursor* outer;
};
PassCursor* gPassCursors = nullptr;

BehaviourListNode* NewListHead()
{
    BehaviourListNode* head = VELMO_NEW(BehaviourListNode, kMemManager)();
    head->next = head;
    head->prev = head;
    return head;
}

bool IsListEmpty(const BehaviourListNode& head)
{
    return head.next == &head;
}

// Moves every node of the list headed by from, in order, to the end of the list headed by to.
void SpliceToEnd(BehaviourListNode& to, BehaviourListNode& from)
{
    if (IsListEmpty(from))
        return;
    BehaviourListNode* first = from.next;
    BehaviourListNode* last = from.prev;
    first->prev = to.prev;
    to.prev->next = first;
    last->next = &to;
    to.prev = last;
    from.next = &from;
    from.prev = &from;
}

// Clears the links of every node of the list, leaving the head empty.
void DetachAll(BehaviourListNode& head)
{
    while (!IsListEmpty(head))
        head.next->RemoveFromList();
}

void FreeListHead(BehaviourListNode* head)
{
    DetachAll(*head);
    head->RemoveFromList();
    VELMO_DELETE(head, kMemManager);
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

// List nodes

void BehaviourListNode::RemoveFromList()
{
    if (next == nullptr)
        return;
    for (PassCursor* cursor = gPassCursors; cursor != nullptr; cursor = cursor->outer)
        if (cursor->next == this)
        {
            cursor->next = next;
            cursor->moved = true;
        }
    prev->next = next;
    next->prev = prev;
    prev = nullptr;
    next = nullptr;
}

void BehaviourListNode::InsertBefore(BehaviourListNode& position)
{
    RemoveFromList();
    prev = position.prev;
    next = &position;
    position.prev->next = this;
    position.prev = this;
}

// Base manager

BaseBehaviourManager::BaseBehaviourManager() : m_Lists(kMemManager)
{
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (OrderLists& lists : m_Lists)
    {
        FreeListHead(lists.active);
        FreeListHead(lists.pending);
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
        const OrderLists lists = {executionOrder, NewListHead(), NewListHead()};
        m_Lists.insert(m_Lists.begin() + index, lists);
    }
    node.InsertBefore(*m_Lists[index].pending);
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node)
{
    node.RemoveFromList();
}

void BaseBehaviourManager::IntegrateLists()
{
    for (OrderLists& lists : m_Lists)
        SpliceToEnd(*lists.active, *lists.pending);
}

bool BaseBehaviourManager::IsEmpty() const
{
    for (const OrderLists& lists : m_Lists)
        if (!IsListEmpty(*lists.active) || !IsListEmpty(*lists.pending))
            return false;
    return true;
}

void BaseBehaviourManager::CommonUpdate(void (Behaviour::*phaseCall)())
{
    IntegrateLists();

    // Orders are visited by value, not by index: a call may add a behaviour under a new order, which
    // inserts an entry and shifts the ones after it. Behaviours stay on their active list while the pass
    // walks it; those added during the pass wait on the pending lists.
    for (size_t index = 0; index < m_Lists.size();)
    {
        const int executionOrder = m_Lists[index].executionOrder;
        BehaviourListNode* active = m_Lists[index].active;
        BehaviourListNode* next = active->next;
        PassCursor cursor = {next, false, gPassCursors};
        gPassCursors = &cursor;
        while (next != active)
        {
            BehaviourListNode* node = next;
            next = node->next;
            // The walk waits on each link and each call on its object: while this node's behaviour is
            // called, fetch the node after the next one and the next node's behaviour (the head at the
            // end of the list is a node too, without a behaviour).
            __builtin_prefetch(next->next);
            __builtin_prefetch(next->owner);
            cursor.next = next;
            // The node is not touched after the call: the call may remove, re-add or delete its owner.
            (node->owner->*phaseCall)();
            if (cursor.moved)
            {
                cursor.moved = false;
                next = cursor.next;
            }
        }
        gPassCursors = cursor.outer;
        index = LowerBound(executionOrder) + 1;
    }
}

void BehaviourManager::Update()
{
    CommonUpdate(&Behaviour::Update);
}

void FixedBehaviourManager::Update()
{
    CommonUpdate(&Behaviour::FixedUpdate);
}

void LateBehaviourManager::Update()
{
    CommonUpdate(&Behaviour::LateUpdate);
}

void UpdateManager::Update()
{
    CommonUpdate(&Behaviour::Update);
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
